// The generated C scanner table, embedded as "DFA", run by KsLex.
#include "KsExcept.h"
#include "KsLexU.h"
#include "KsResource.h"
#include "lex.h"
#include "reference_matcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

const KsLexTable& Table() {
  static const KsLexTable table("c.dfa");
  return table;
}

TEST(CTokenTable, FourListsWithTheCommentAndStringBlockSizes) {
  ASSERT_EQ(Table().ListCount(), 4);
  const int32_t states[] = {0, 6, 4, 5};
  const uint32_t sizes[] = {0, 388, 280, 436};
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(Table().ExpressionList(i)->StateCount(), states[i]) << "list " << i;
    EXPECT_EQ(Table().ExpressionList(i)->BlockSize(), sizes[i]) << "list " << i;
  }
  // The main list's block stays on the heap road of the block allocator.
  EXPECT_LE(Table().ExpressionList(0)->BlockSize(), KsHeapBlockLimit);
}

struct Scanned {
  std::vector<int> tokens;
  std::vector<std::string> texts;
  std::optional<std::string> error;  // message of the KsException that ended the scan
  int errorCode = -1;
  int endLine = 0, endOffset = 0;  // consumer position when the scan ended
};

// Scans up to `limit` lexemes (a string left open gives empty bodies forever).
Scanned Scan(const std::string& text, size_t limit = 64) {
  Scanned out;
  KsLexStringConsumer consumer(text.c_str());
  KsLex lex(&consumer, &Table());
  try {
    while (out.tokens.size() < limit) {
      KsLexemeRef l = lex.NextLexeme();
      if (!l) break;
      out.tokens.push_back(l->Token);
      out.texts.emplace_back(l->Text, l->Length);
    }
  } catch (const KsException& e) {
    out.error = e.Message();
    out.errorCode = e.Code;
  }
  out.endLine = consumer.StartLine;
  out.endOffset = consumer.StartOffset;
  return out;
}

struct ScanCase {
  const char* text;
  std::vector<int> tokens;
  std::vector<std::string> texts;  // empty: not checked
};

TEST(CTokenScan, Examples) {
  const ScanCase cases[] = {
      {"int a;", {129, 53, 76}, {"int", "a", ";"}},
      {"", {}, {}},
      // Character constants: a body holds no quote unless escaped.
      {"'a' + 'b'", {57, 81, 57}, {"'a'", "+", "'b'"}},
      {"'a'\t+ 'b'", {57, 81, 57}, {}},
      {"c=='a'||c=='b'", {53, 94, 57, 98, 53, 94, 57}, {}},
      {"f('a','b')", {53, 68, 57, 73, 57, 69}, {}},
      {"'\\''", {57}, {"'\\''"}},
      {"'\\\\'", {57}, {"'\\\\'"}},
      {"'ab'", {57}, {}},
      {"'\\0777'", {57}, {}},
      {"'\\x4142'", {57}, {}},
      {"'\\0'", {58}, {}},
      {"L'\\012'", {58}, {"L'\\012'"}},
      {"'\\x41'", {59}, {}},
      {"'\\x414'", {59}, {}},
      {"l'a'", {53, 57}, {"l", "'a'"}},
      // Integer constants.
      {"10ul", {55}, {}},
      {"0X1fLu", {56}, {}},
      {"07Lu", {54}, {}},
      {"10LL", {55, 53}, {"10L", "L"}},
      {"0x", {54, 53}, {"0", "x"}},
      {"08", {54, 55}, {"0", "8"}},
      // Floating constants; an exponent may carry a sign.
      {"1.5e3f", {61}, {}},
      {"5.", {60}, {}},
      {".5", {61}, {}},
      {"1e5", {62}, {}},
      {"1e-5", {62}, {"1e-5"}},
      {"1.5E+3f", {61}, {"1.5E+3f"}},
      {"2e+10", {62}, {"2e+10"}},
      {"1e+x", {55, 53, 81, 53}, {"1", "e", "+", "x"}},
      // Words.
      {"UserDefined12", {112}, {}},
      {"UserDefined", {112}, {}},
      {"UserDefined1a", {53}, {}},
      {"int1", {53}, {}},
      // String literals arrive in three pieces.
      {"\"a\\\"b\"", {65, 150, 151}, {"\"", "a\\\"b", "\""}},
      {"\"\"", {65, 151}, {}},
      {"\"C:\\\\\" x", {65, 150, 151, 53}, {"\"", "C:\\\\", "\"", "x"}},
      {"L\"w\"", {65, 150, 151}, {"L\"", "w", "\""}},
      // Comments and white space give nothing.
      {"a/**/b", {53, 53}, {"a", "b"}},
      {"a /* x\n * y */ b", {53, 53}, {}},
      {"/* open to the end", {}, {}},
      {"x // note\ny", {53, 53}, {"x", "y"}},
      {"..", {79, 79}, {}},
      {"...", {78}, {}},
      {"[ ] ( ) { } * , : = ; ? ... . & + - ~ ! / % | < > << >> <= >= == != ^ && || -> ++ -- "
       "*= /= %= += -= <<= >>= &= ^= |=",
       {66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,
        89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111},
       {}},
      {"auto break case char const continue default do double else enum extern float for goto if int "
       "long register return short signed sizeof static struct switch typedef union unsigned void "
       "volatile while",
       {113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
        129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144},
       {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string("text «") + c.text + "»");
    Scanned s = Scan(c.text, c.tokens.size() + 1);
    EXPECT_FALSE(s.error) << *s.error;
    EXPECT_EQ(s.tokens, c.tokens);
    if (!c.texts.empty()) {
      EXPECT_EQ(s.texts, c.texts);
    }
  }
}

// The string list's start state accepts, so at an LF the body is empty and
// the scanner stays where it is: every further request gives another one.
TEST(CTokenScan, StringOpenAtLineEndGivesEmptyBodies) {
  Scanned s = Scan("\"ab\ncd", 5);
  EXPECT_FALSE(s.error);
  EXPECT_EQ(s.tokens, (std::vector<int>{65, 150, 150, 150, 150}));
  EXPECT_EQ(s.texts, (std::vector<std::string>{"\"", "ab", "", "", ""}));
  EXPECT_EQ(s.endLine, 1);
  EXPECT_EQ(s.endOffset, 3);
}

TEST(CTokenScan, EndOfTextGivesNoneAgain) {
  KsLexStringConsumer consumer("int a;");
  KsLex lex(&consumer, &Table());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lex.NextLexeme());
  EXPECT_FALSE(lex.NextLexeme());
  EXPECT_FALSE(lex.NextLexeme());
}

struct ErrorCase {
  const char* text;
  std::vector<int> before;  // tokens delivered before the error
  const char* message;
  int line, offset;  // consumer position after the error
};

TEST(CTokenScan, TextMatchingNoTokenRaisesCode9) {
  const ErrorCase cases[] = {
      {"a $ b", {53}, "KsLex0105e: Invalid token, Line 1, Offset 2, $", 1, 3},
      {"#include <x.h>", {}, "KsLex0105e: Invalid token, Line 1, Offset 0, #", 1, 1},
      {"x\r\n", {53}, "KsLex0105e: Invalid token, Line 1, Offset 1, \r", 1, 2},
      // An empty character constant fails at its second quote.
      {"''", {}, "KsLex0105e: Invalid token, Line 1, Offset 0, ''", 1, 2},
      {"x = '\\", {53, 75}, "KsLex0105e: Invalid token, Line 1, Offset 4, '\\", 1, 6},
      {"\x80", {}, "KsLex0105e: Invalid token, Line 1, Offset 0, \x80", 1, 1},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string("text «") + c.text + "»");
    Scanned s = Scan(c.text);
    EXPECT_EQ(s.tokens, c.before);
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.errorCode, 9);
    EXPECT_EQ(*s.error, c.message);
    EXPECT_EQ(s.endLine, c.line);
    EXPECT_EQ(s.endOffset, c.offset);
  }
}

// What the scanner should make of a text, worked out by the reference
// matcher from the token-set rules: lexemes as (token, text) up to the first
// text that no rule of the current list matches.
struct Expected {
  std::vector<int> tokens;
  std::vector<std::string> texts;
  bool error = false;
};

Expected ReferenceScan(const tablegen::lex::TokenSet& set, const std::string& text, size_t limit) {
  using namespace tablegen::lex;
  Expected out;
  std::vector<int> lists{0};
  size_t pos = 0;
  while (pos < text.size() && out.tokens.size() < limit) {
    std::optional<tablegen::lex::testing::Match> m =
        tablegen::lex::testing::LongestMatch(set, lists.back(), text.substr(pos));
    if (!m) {
      out.error = true;
      break;
    }
    const Rule& rule = set.rules[m->rule];
    if (!(rule.flags & kFlagIgnore)) {
      out.tokens.push_back(rule.token);
      out.texts.push_back(text.substr(pos, static_cast<size_t>(m->length)));
    }
    pos += static_cast<size_t>(m->length);
    if (rule.flags & kFlagPop) lists.pop_back();
    if (rule.flags & kFlagPush) lists.push_back(rule.list);
  }
  return out;
}

// The embedded table run by KsLex against the rules themselves, on random
// texts that switch lists (comments, strings) and fail now and then.
TEST(CTokenScan, AgreesWithReferenceMatcherOnRandomTexts) {
  const tablegen::lex::TokenSet set = tablegen::lex::ReadTokenSet(KS_C_TOKENS);
  const std::vector<std::string> pieces = {"a",           "L",  "x",  "e",  "f",   "u",     "0",   "1",    "8",
                                           ".",           "+",  "-",  "*",  "/",   "=",     "<",   ">",    "&",
                                           "|",           "'",  "\"", "\\", "\t",  "\n",    " ",   " ",    "int",
                                           "UserDefined", "/*", "*/", "//", "'\\", "\"a\"", "'b'", "\x01", "#"};
  std::mt19937 random(1217);
  int errors = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    int count = 1 + static_cast<int>(random() % 10);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    Expected want = ReferenceScan(set, text, 40);
    Scanned got = Scan(text, 40);
    ASSERT_EQ(got.tokens, want.tokens) << "text '" << text << "'";
    ASSERT_EQ(got.texts, want.texts) << "text '" << text << "'";
    ASSERT_EQ(got.error.has_value(), want.error) << "text '" << text << "'";
    errors += want.error;
  }
  EXPECT_GT(errors, 100);
  EXPECT_LT(errors, 4000);
}

// One bit flipped in the embedded table: the white-space state of list 0
// ending its ignored lexeme at a context mark that no state sets. The
// scanner would find the same empty lexeme at the first blank for ever; the
// loader refuses the table instead.
TEST(CTokenTable, WhiteSpaceStateEndingAtContextIsRefused) {
  std::unique_ptr<KsResourceStream> dfa = KsResourceStream::Open("DFA");
  ASSERT_TRUE(dfa);
  std::vector<uint8_t> bytes(dfa->Data(), dfa->Data() + dfa->Size());
  const KsLexExpressionList* list = Table().ExpressionList(0);
  const int32_t blank = list->NextState(' ', 0);
  ASSERT_GT(blank, 0);
  ASSERT_EQ(list->StateRecord(blank)->Flags, 0x50);
  const std::size_t flags =
      KsLexTableHeaderSize + (reinterpret_cast<const unsigned char*>(list->StateRecord(blank)) - list->Block()) + 8;
  ASSERT_EQ(bytes[flags], 0x50);
  bytes[flags] = 0xD0;
  KsResourceStream spoiled(bytes.data(), bytes.size());
  try {
    KsLexTable table("c.dfa", spoiled);
    ADD_FAILURE() << "the table loaded";
  } catch (const KsException& e) {
    EXPECT_EQ(e.Code, 4);
    EXPECT_EQ(e.Message(), "KsLex0104e: Invalid table, c.dfa");
  }
}

}  // namespace
