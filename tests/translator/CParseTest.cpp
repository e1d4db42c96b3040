// C text scanned and parsed through KsLex and KsYacc over the embedded "DFA"
// and "LLR", with a Reduce that records the production numbers.
#include "KsExcept.h"
#include "KsLexU.h"
#include "KsYaccU.h"
#include "c_tables.h"
#include "c_text_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

class RecordingParser : public KsYacc {
 public:
  using KsYacc::KsYacc;
  KsYaccElementRef Reduce(int32_t production, int32_t) override {
    reduced.push_back(production);
    return NewElement();
  }
  std::vector<int> reduced;
};

struct Parsed {
  bool result = false;
  bool failed = false;  // a KsException ended the parse
  int code = -1;
  std::vector<int> reduced;
  std::string lookahead;  // text, line and offset of the lookahead at the end
  int line = -1, offset = -1;
  int32_t token = 0;
  int nextLine = -1, nextOffset = -1;  // where the scanner goes on
};

Parsed Parse(const std::string& text) {
  Parsed out;
  KsLexStringConsumer consumer(text.c_str());
  KsLex lex(&consumer, &LexTable());
  RecordingParser parser(&lex, &YaccTable());
  try {
    out.result = parser.Parse();
  } catch (const KsException& e) {
    out.failed = true;
    out.code = e.Code;
  }
  out.reduced = parser.reduced;
  if (KsLexLexeme* l = parser.Lookahead()) {
    out.lookahead.assign(l->Text, size_t(l->Length));
    out.line = l->Line;
    out.offset = l->Offset;
    out.token = l->Token;
  }
  out.nextLine = consumer.StartLine;
  out.nextOffset = consumer.StartOffset;
  return out;
}

// The C text that holds every construct the grammar reaches without
// TYPEDEF_NAME, the rarer forms included; the whole-text tests translate it.
std::string EveryConstruct() {
  std::ifstream in(KESTROM_TEXT_FIXTURES "/every_construct.c", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CountOf(const std::vector<int>& v, int production) { return int(std::count(v.begin(), v.end(), production)); }

// The productions that only phrases holding TYPEDEF_NAME reach.
std::set<int> NeedTypedefName() {
  std::set<int> s{26, 103, 106, 130, 131, 132, 133, 134, 135, 187, 194, 201};
  for (int n = 261; n <= 281; ++n) s.insert(n);
  return s;
}

}  // namespace

// The embedded table as the runtime loads it: figures, and no row crossing a
// multiple of 64 KiB.
TEST(CParse, EmbeddedParserTableLoads) {
  const KsYaccTable& t = YaccTable();
  EXPECT_EQ(t.ProductionCount(), 316u);
  EXPECT_EQ(t.StateCount(), 520);
  EXPECT_EQ(t.ConflictListCount(), 0u);
  EXPECT_EQ(t.RowOffset(0), 4628u);
  size_t end = 4628;
  for (int32_t s = 0; s < t.StateCount(); ++s) {
    size_t at = t.RowOffset(s);
    size_t size = KsYaccTable::RowSize(t.Row(s));
    EXPECT_EQ(at / 65536, (at + size - 1) / 65536) << "state " << s;
    EXPECT_TRUE(at == end || at % 65536 == 0) << "state " << s;  // in state order, gaps only at 64 KiB
    EXPECT_EQ(t.Row(s)->Flags, 0) << "state " << s;
    end = at + size;
  }
  EXPECT_EQ(end, t.BlockSize());
  // Its lookups go through the dense index, which answers as the rows do.
  EXPECT_TRUE(t.Indexed());
  for (int32_t s = 0; s < t.StateCount(); ++s)
    for (int32_t token = -2; token < 200; ++token) {
      const KsYaccAct fast = t.Act(s, token), plain = t.ActOf(t.ActionWord(s, token));
      ASSERT_EQ(fast.Kind, plain.Kind) << s << " " << token;
      ASSERT_EQ(fast.Operand, plain.Operand) << s << " " << token;
      if (plain.Kind == KsYaccAction::Reduce) {
        ASSERT_EQ(fast.RhsLength, plain.RhsLength) << s << " " << token;
        ASSERT_EQ(fast.Lhs, plain.Lhs) << s << " " << token;
      }
    }
  for (int32_t s = 0; s < t.StateCount(); ++s)
    for (int32_t symbol = 0x3FF0; symbol < 0x4200; ++symbol)
      ASSERT_EQ(t.GotoTarget(s, symbol), t.GotoOf(s, symbol)) << s << " " << symbol;
}

TEST(CParse, TranslationUnitIsAcceptedCleanly) {
  const std::string text =
      "/* globals */\n"
      "static int counter = 0, limit[16];\n"
      "extern const char *names[];\n"
      "struct node { int key; struct node *next; unsigned flags : 3; };\n"
      "enum color { RED, GREEN = 2, BLUE };\n"
      "int compute(int a, char *s, ...);\n"
      "int compute(int a, char *s)\n"
      "{\n"
      "    int i, total = 0;\n"
      "    for (i = 0; i < a; i++)\n"
      "        total += s[i] * 2 - (i << 1);\n"
      "    return total ? total : -1;\n"
      "}\n"
      "main() { compute(1, \"x\"); }\n"
      "old(a, b) int a; char b; { return a + b; }\n";
  Parsed p = Parse(text);
  ASSERT_FALSE(p.failed) << "code " << p.code << " at " << p.lookahead << " " << p.line << ":" << p.offset;
  EXPECT_FALSE(p.result);
  EXPECT_EQ(p.token, -1);  // accepted at the end of the input
  ASSERT_FALSE(p.reduced.empty());
  EXPECT_EQ(p.reduced.back(), 242);
  EXPECT_EQ(CountOf(p.reduced, 241), 1);
  EXPECT_EQ(CountOf(p.reduced, 242), 7);  // eight external declarations
  EXPECT_EQ(CountOf(p.reduced, 247), 1);  // int compute(...) { }
  EXPECT_EQ(CountOf(p.reduced, 245), 1);  // main() { }
  EXPECT_EQ(CountOf(p.reduced, 255), 1);  // old(a, b) int a; char b; { }
  EXPECT_EQ(CountOf(p.reduced, 181), 1);  // , ...
  EXPECT_EQ(CountOf(p.reduced, 0), 0);    // the start production is accepted, never reduced
}

TEST(CParse, DanglingElseBelongsToTheInnerIf) {
  Parsed p = Parse("void f() { if (a) if (b) x = 1; else x = 2; }");
  ASSERT_FALSE(p.failed);
  EXPECT_FALSE(p.result);
  std::vector<int> ifs;
  for (int n : p.reduced)
    if (n == 231 || n == 232) ifs.push_back(n);
  EXPECT_EQ(ifs, (std::vector<int>{232, 231}));
}

TEST(CParse, StringLiterals) {
  struct Case {
    const char* text;
    std::vector<int> strings;  // productions 10, 11, 12, 315 in the order reduced
  } cases[] = {
      {"char *s = \"\";", {315, 10}},
      {"char *s = \"a\" \"b\";", {12, 10, 12, 11}},
      {"char *s = \"a\" \"\" L\"c\";", {12, 10, 315, 11, 12, 11}},
      {"void f() { g(\"\", \"x\\\"y\"); }", {315, 10, 12, 10}},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    ASSERT_FALSE(p.failed) << c.text << ": code " << p.code << " at " << p.lookahead;
    EXPECT_FALSE(p.result) << c.text;
    std::vector<int> strings;
    for (int n : p.reduced)
      if (n == 10 || n == 11 || n == 12 || n == 315) strings.push_back(n);
    EXPECT_EQ(strings, c.strings) << c.text;
  }
}

// A syntax error ends at once in code 18; the offending lexeme stays the
// lookahead, and the scanner stands just after it.
TEST(CParse, SyntaxErrorsEndInCode18AtTheOffendingLexeme) {
  struct Case {
    std::string text;
    std::string lexeme;
    int line, offset;
    int nextLine, nextOffset;
  } cases[] = {
      {"int a b;", "b", 1, 6, 1, 7},
      {"int x;\nvoid f() { x = 1; int y; }", "int", 2, 19, 2, 22},  // declaration after a statement
      {"typedef int T;\nT x;", "x", 2, 3, 2, 4},                    // a typedef name is an identifier
      {"int f(...);", "...", 1, 6, 1, 9},
      {"int f(int a, ..., int b);", ",", 1, 16, 1, 17},
      {"void f() { g(); ", "eof", 0, 0, 1, 16},  // ends before the closing brace
      {"", "eof", 0, 0, 1, 0},                   // empty input
      {"char *s = \"abc\n;", "", 1, 14, 1, 14},  // string left open at the line end
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_TRUE(p.failed) << c.text;
    EXPECT_EQ(p.code, 18) << c.text;
    EXPECT_EQ(p.lookahead, c.lexeme) << c.text;
    EXPECT_EQ(p.line, c.line) << c.text;
    EXPECT_EQ(p.offset, c.offset) << c.text;
    EXPECT_EQ(p.nextLine, c.nextLine) << c.text;
    EXPECT_EQ(p.nextOffset, c.nextOffset) << c.text;
  }
  EXPECT_TRUE(Parse("").reduced.empty());
}

// Over a large generated text and the fixture of every construct, every
// production that does not need TYPEDEF_NAME is reduced, and none that does.
TEST(CParse, EveryProductionButTheTypedefNameOnesIsReached) {
  const std::string rare = EveryConstruct();
  ASSERT_FALSE(rare.empty()) << "fixture every_construct.c missing";

  std::set<int> reduced;
  for (const std::string& text : {rare, GenerateCText(400000, 7)}) {
    Parsed p = Parse(text);
    ASSERT_FALSE(p.failed) << "code " << p.code << " at '" << p.lookahead << "' " << p.line << ":" << p.offset;
    EXPECT_FALSE(p.result);
    reduced.insert(p.reduced.begin(), p.reduced.end());
  }
  const std::set<int> typedefOnly = NeedTypedefName();
  std::vector<int> missing, forbidden;
  for (int n = 1; n < int(YaccTable().ProductionCount()); ++n) {
    if (typedefOnly.count(n) && reduced.count(n)) forbidden.push_back(n);
    if (!typedefOnly.count(n) && !reduced.count(n)) missing.push_back(n);
  }
  EXPECT_TRUE(forbidden.empty()) << ::testing::PrintToString(forbidden);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  EXPECT_FALSE(reduced.count(0));
}

TEST(CParse, GeneratedTextIsTheSameForTheSameSeed) {
  std::string a = GenerateCText(20000, 3);
  EXPECT_GE(a.size(), 20000u);
  EXPECT_EQ(a, GenerateCText(20000, 3));
  EXPECT_NE(a, GenerateCText(20000, 4));
}

// A million nested parentheses: the parse stack holds millions of elements.
// Growing it must not copy it whole again and again (that took about a
// minute). Ten times the depth must take about ten times as long, not a
// hundred; the bound leaves room for a noisy machine. Sanitizer builds,
// many times slower, nest a fifth as deep.
TEST(CParse, MillionNestingLevelsParseInLinearTime) {
  class CountingParser : public KsYacc {
   public:
    using KsYacc::KsYacc;
    KsYaccElementRef Reduce(int32_t, int32_t) override {
      ++reductions;
      return NewElement();
    }
    long reductions = 0;
  };
  auto secondsFor = [](int depth) {
    const std::string text = "int a = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
    KsLexStringConsumer consumer(text.c_str());
    KsLex lex(&consumer, &LexTable());
    CountingParser parser(&lex, &YaccTable());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(parser.Parse());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(parser.reductions, depth);
    return seconds;
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr int depth = 200000;
#else
  constexpr int depth = 1000000;
#endif
  const double tenth = std::min(secondsFor(depth / 10), secondsFor(depth / 10));
  const double whole = secondsFor(depth);
  EXPECT_LT(whole, 40 * tenth) << whole << " s against " << tenth << " s for a tenth";
}
