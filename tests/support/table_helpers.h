// Helpers of the scanner and parser tests: tables built with the writer and
// loaded from memory, traces of a scan, expected runtime errors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "KsExcept.h"
#include "KsLexU.h"
#include "KsResource.h"
#include "LexTableWriter.h"

inline std::unique_ptr<KsLexTable> LoadTableBytes(const std::vector<uint8_t>& bytes, const char* name = "t.dfa") {
  KsResourceStream stream(bytes.data(), bytes.size());
  return std::make_unique<KsLexTable>(name, stream);
}

inline std::unique_ptr<KsLexTable> LoadTable(const std::vector<LexListDesc>& lists) {
  return LoadTableBytes(LexTableWriter::WriteTable(lists));
}

inline uint32_t Get32(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void Set32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A consumer that keeps every behaviour of the string consumer but, being a
// type of its own, is read through the virtual NextChar: scanning with it
// and with KsLexStringConsumer must give the same trace.
class DerivedStringConsumer : public KsLexStringConsumer {
 public:
  using KsLexStringConsumer::KsLexStringConsumer;
};

// A scanner that shows the automaton state it stopped in.
class StateShowingLex : public KsLex {
 public:
  using KsLex::KsLex;
  int32_t StoppedIn() const { return fState; }
};

// The last entry of a scan trace that reached its step limit before the end
// of the input.
inline const std::string kScanLimitReached = "limit reached";

// Everything a scan shows: each lexeme or error with the consumer's
// position after it, up to the end, or kScanLimitReached after `limit`
// steps. With `inner`, also the last character read and the automaton's
// last state, which the two roads through a list must leave alike. With
// `stopAtError`, the first error ends the trace.
template <typename Consumer>
std::vector<std::string> ScanTrace(const KsLexTable& table, const char* text, long limit = 200, bool inner = false,
                                   bool stopAtError = false) {
  Consumer consumer(text);
  StateShowingLex lex(&consumer, &table);
  std::vector<std::string> trace;
  const auto innerPart = [&] {
    return inner ? " char " + std::to_string(consumer.CurrentChar()) + " state " + std::to_string(lex.StoppedIn())
                 : std::string();
  };
  for (long i = 0; i < limit; ++i) {
    std::string step;
    try {
      KsLexemeRef l = lex.NextLexeme();
      if (!l) {
        trace.push_back("end @" + std::to_string(consumer.StartLine) + "," + std::to_string(consumer.StartOffset) +
                        innerPart());
        return trace;
      }
      step = std::to_string(l->Token) + " '" + std::string(l->Text, l->Length) + "' " + std::to_string(l->Line) + "," +
             std::to_string(l->Offset);
    } catch (const KsException& e) {
      trace.push_back("error " + e.Message());
      if (stopAtError) return trace;
      trace.back() +=
          " @" + std::to_string(consumer.StartLine) + "," + std::to_string(consumer.StartOffset) + innerPart();
      continue;
    }
    trace.push_back(step + " @" + std::to_string(consumer.StartLine) + "," + std::to_string(consumer.StartOffset) +
                    innerPart());
  }
  trace.push_back(kScanLimitReached);
  return trace;
}

// Runs f and expects it to raise the runtime's exception with this code and
// this exact message.
template <typename F>
void ExpectKsError(F f, int code, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const KsException& e) {
    EXPECT_EQ(e.Code, code);
    EXPECT_EQ(e.Message(), message);
  }
}

// One lexeme as the tests compare it.
struct Lexeme {
  int32_t token;
  std::string text;
  int32_t line, offset;
  bool operator==(const Lexeme&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Lexeme& l) {
  return os << "{" << l.token << ", \"" << l.text << "\", " << l.line << ", " << l.offset << "}";
}
