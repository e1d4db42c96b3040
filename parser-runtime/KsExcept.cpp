#include "KsExcept.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One argument of a formatted message: a text or a signed 32-bit integer.
struct FormatArg {
  const char* text;  // used when isText
  int32_t number;
  bool isText;
};

// Fills "%s" and "%ld" placeholders in order ("%%" gives "%"); a placeholder
// with no argument left, or of another kind, is copied as it stands. The
// result never exceeds the message bound.
std::string Format(const char* format, const FormatArg* args, std::size_t argCount) {
  std::string out;
  auto room = [&out] { return KsException::MaxMessageLength - out.size(); };
  auto append = [&](const char* s, std::size_t n) { out.append(s, std::min(n, room())); };
  std::size_t next = 0;
  const char* p = format ? format : "";
  while (*p && room() > 0) {
    if (p[0] == '%' && p[1] == '%') {
      append("%", 1);
      p += 2;
    } else if (p[0] == '%' && p[1] == 's' && next < argCount && args[next].isText) {
      const char* t = args[next++].text;
      if (t) append(t, std::strlen(t));
      p += 2;
    } else if (p[0] == '%' && p[1] == 'l' && p[2] == 'd' && next < argCount && !args[next].isText) {
      std::string digits = std::to_string(args[next++].number);
      append(digits.data(), digits.size());
      p += 3;
    } else {
      append(p, 1);
      ++p;
    }
  }
  return out;
}

}  // namespace

KsException::KsException(uint8_t code, std::string message) : Code(code), fMessage(std::move(message)) {
  if (fMessage.size() > MaxMessageLength) fMessage.resize(MaxMessageLength);
}

KsException::KsException(uint8_t code, const char* message) : KsException(code, std::string(message ? message : "")) {}

KsException KsException::CreateFmtStr(uint8_t code, const char* format, const char* argument) {
  const FormatArg args[] = {{argument, 0, true}};
  return KsException(code, Format(format, args, 1));
}

KsException KsException::CreateFmtLong(uint8_t code, const char* format, int32_t argument) {
  const FormatArg args[] = {{nullptr, argument, false}};
  return KsException(code, Format(format, args, 1));
}

KsException KsException::CreateFmtLexeme(uint8_t code, const char* format, int32_t line, int32_t offset,
                                         const char* text, std::size_t length) {
  // Only as much of the text as can show in the message is read; a zero
  // inside the text ends it, as for any zero-terminated argument.
  const std::size_t n = text ? strnlen(text, std::min(length, MaxMessageLength)) : 0;
  const std::string copy(text ? text : "", n);
  const FormatArg args[] = {{nullptr, line, false}, {nullptr, offset, false}, {copy.c_str(), 0, true}};
  return KsException(code, Format(format, args, 3));
}
