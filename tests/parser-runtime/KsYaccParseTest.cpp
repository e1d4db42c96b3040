// The parser driver over tables written with the table writer: shifting,
// reducing and accepting, the hooks, the coded failures, conflict
// resolution by lookahead automata and error recovery.
#include <gtest/gtest.h>

#include <cstdint>

#include "YaccTestHelpers.h"

namespace {

using Tok = RecordingParser::Tok;

std::vector<Tok> Expr(int terms) {
  std::vector<Tok> input;
  for (int i = 0; i < terms; ++i) {
    if (i) input.push_back({"+", expr::Plus});
    input.push_back({"n", expr::N});
  }
  return input;
}

class ExprParse : public ::testing::Test {
 protected:
  std::unique_ptr<KsYaccTable> table = LoadYacc(YaccTableWriter::Write(expr::Grammar()));
};

// --- Shift, reduce, accept --------------------------------------------------

// A scanner over "n", "+" and blanks, so that the parse also runs on lexemes
// the scanner makes.
std::unique_ptr<KsLexTable> ExprScannerTable() {
  using namespace KsLexFlag;
  const std::vector<uint8_t> bytes = LexTableWriter::WriteTable({{{
      {0, 0, 0, {{-1, -1, 1}, {' ', ' ', 1}, {'+', '+', 2}, {'n', 'n', 3}}},
      {0, 0, Accept | Ignore, {}},
      {expr::Plus, 0, Accept, {}},
      {expr::N, 0, Accept, {}},
  }}});
  KsResourceStream stream(bytes.data(), bytes.size());
  return std::make_unique<KsLexTable>("t.dfa", stream);
}

TEST_F(ExprParse, ScannedInputReducesLeftToRightAndAccepts) {
  auto lexTable = ExprScannerTable();
  KsLexStringConsumer consumer("n + n + n");
  KsLex lex(&consumer, lexTable.get());
  RecordingParser p(&lex, table.get());
  EXPECT_FALSE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{2, 1}, {1, 3}, {1, 3}}));
  // Each reduction read its right-hand side in order, left to right.
  ASSERT_NE(p.ResultElement(), nullptr);
  EXPECT_EQ(p.ResultElement()->Text, "(((n)+n)+n)");
  EXPECT_EQ(p.ResultElement(), p.CurrentElement());
  EXPECT_EQ(p.ResultElement(), p.Stack().Top());
  EXPECT_EQ(p.Stack().Count(), 2);
  EXPECT_EQ(p.Stack().Top()->State, 1);
  EXPECT_FALSE(p.ErrorFlag());
  ASSERT_NE(p.Lookahead(), nullptr);
  EXPECT_EQ(p.Lookahead(), p.EofLexeme());
  EXPECT_EQ(p.Lookahead()->Token, -1);
  EXPECT_STREQ(p.Lookahead()->Text, "eof");
  EXPECT_EQ(p.Lookahead()->Line, 0);
  EXPECT_EQ(p.Lookahead()->Offset, 0);
  // A parser parses once: the next read is past the end.
  ExpectKsCode([&] { p.Parse(); }, ksErrReadPastEof, "KsYacc0103e: Attempted read past eof");
}

// Inside Reduce: index 0 .. length - 1 are the right-hand side; an index that
// falls below the stack or at or above its top is code 17.
class ProbingParser : public RecordingParser {
 public:
  using RecordingParser::RecordingParser;
  KsYaccElementRef Reduce(int32_t production, int32_t rhsLength) override {
    if (production == 1) {
      // Stack: bottom, E, +, n.
      below = ElementFromProduction(-1) == Stack().Item(0);
      for (int32_t index : {3, -2, 1000}) {
        try {
          ElementFromProduction(index);
        } catch (const KsException& e) {
          codes.push_back(e.Code);
        }
      }
    }
    return RecordingParser::Reduce(production, rhsLength);
  }
  bool below = false;
  std::vector<int> codes;
};

TEST_F(ExprParse, ElementFromProductionOutsideTheStackIsCode17) {
  ProbingParser p(table.get(), Expr(2));
  EXPECT_FALSE(p.Parse());
  EXPECT_TRUE(p.below);
  EXPECT_EQ(p.codes, (std::vector<int>{ksErrElementIndex, ksErrElementIndex, ksErrElementIndex}));
  EXPECT_EQ(p.ResultElement()->Text, "((n)+n)");
}

// An empty production: index 0 already lies above the stack's top.
TEST(KsYaccParse, ElementFromProductionOfAnEmptyProductionIsCode17) {
  YaccTableDescription t;  // 0: S' -> A   1: A -> (empty)
  t.productions = {{1, 0}, {0, YaccNonterminal(1)}};
  t.rows.resize(2);
  t.rows[0].actions = {ReduceBy(-1, 1)};
  t.rows[0].gotos = {{YaccNonterminal(1), 1}};
  t.rows[1].actions = {AcceptOn(-1)};
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(table.get(), {});
  // The recording Reduce reads nothing for length 0, so the parse accepts.
  EXPECT_FALSE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{1, 0}}));
  EXPECT_EQ(p.ResultElement()->Text, "()");
  ExpectKsCode([&] { p.ElementFromProduction(0); }, ksErrElementIndex, "KsYacc0108e: Invalid index on ElementFromxxx");
}

// After «x» the stack holds the bottom and x. A right-hand side that leaves
// an element puts the reduction's element in its place; one that reaches
// the bottom raises code 7 once the stack is empty; one with no goto from
// the uncovered state raises code 15 with the right-hand side popped.
TEST(KsYaccParse, RightHandSideAgainstTheStackAndTheGoto) {
  class BlindParser : public RecordingParser {
   public:
    using RecordingParser::RecordingParser;
    KsYaccElementRef Reduce(int32_t, int32_t) override { return NewElement(); }
  };
  constexpr int32_t x = 1, A = YaccNonterminal(1);
  struct Case {
    int32_t length;
    bool gotoA;
    int code;  // 0: accepted
  };
  for (const Case c :
       {Case{1, true, 0}, Case{2, true, ksErrNoTop}, Case{3, true, ksErrNoTop}, Case{1, false, ksErrParseFailed}}) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.gotoA);
    YaccTableDescription t;  // 0: S' -> A eof   1: A -> x ... (c.length symbols)
    t.productions = {{2, 0}, {c.length, A}};
    t.rows.resize(3);
    t.rows[0].actions = {Shift(x, 1)};
    if (c.gotoA) t.rows[0].gotos = {{A, 2}};
    t.rows[1].actions = {ReduceBy(-1, 1)};
    t.rows[2].actions = {AcceptOn(-1)};
    auto table = LoadYacc(YaccTableWriter::Write(t));
    BlindParser p(table.get(), {{"x", x}});
    if (c.code == 0) {
      EXPECT_FALSE(p.Parse());
      EXPECT_EQ(p.Stack().Count(), 2);
      EXPECT_EQ(p.Stack().Item(1), p.ResultElement());
      EXPECT_EQ(p.ResultElement()->State, 2);
      EXPECT_EQ(p.ResultElement()->RefCount, 3);  // the stack, the current element and the result
      continue;
    }
    ExpectKsCode([&] { p.Parse(); }, c.code);
    if (c.code == ksErrParseFailed) {
      EXPECT_EQ(p.State(), 0);
      EXPECT_EQ(p.Stack().Count(), 1);
      EXPECT_EQ(p.CurrentElement()->RefCount, 1);  // made, never pushed
    }
  }
}

TEST_F(ExprParse, ReduceGivingNoneStopsBeforeAnythingIsPopped) {
  RecordingParser p(table.get(), Expr(3));
  p.stopAtReduction = 2;
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{2, 1}, {1, 3}}));
  EXPECT_EQ(p.Stack().Count(), 4);  // bottom, E, +, n
  EXPECT_EQ(p.CurrentElement(), nullptr);
  EXPECT_EQ(p.ResultElement(), nullptr);
}

// The parser's own elements come from NewElement's override, the bottom one
// included; ShiftElement giving none stops the parse.
class CustomElements : public RecordingParser {
 public:
  using RecordingParser::RecordingParser;
  KsYaccElementRef NewElement() override {
    KsYaccElementRef e = RecordingParser::NewElement();
    e->Text = "made " + std::to_string(++made);
    return e;
  }
  KsYaccElementRef ShiftElement() override {
    if (++shifts == stopAtShift) return {};
    return RecordingParser::ShiftElement();
  }
  int made = 0, shifts = 0, stopAtShift = 0;
};

TEST_F(ExprParse, NewElementOverrideMakesTheBottomElementToo) {
  CustomElements p(table.get(), Expr(2));
  ASSERT_EQ(p.Stack().Count(), 1);
  EXPECT_EQ(p.Stack().Item(0)->Text, "made 1");
  EXPECT_EQ(p.Stack().Item(0)->State, 0);
  EXPECT_EQ(p.CurrentElement(), p.Stack().Item(0));
  EXPECT_EQ(p.CurrentElement()->RefCount, 2);
  EXPECT_FALSE(p.Parse());
  // Bottom, three shifts, two reductions.
  EXPECT_EQ(p.made, 6);
  EXPECT_EQ(p.Stack().Item(0)->Text, "made 1");

  CustomElements q(table.get(), Expr(2));
  q.stopAtShift = 2;
  EXPECT_TRUE(q.Parse());
  EXPECT_EQ(q.reductions, (Reductions{{2, 1}}));
  EXPECT_EQ(q.Stack().Count(), 2);
}

TEST_F(ExprParse, AbortFlagEndsTheParseWithFalse) {
  class Aborting : public RecordingParser {
   public:
    using RecordingParser::RecordingParser;
    KsYaccElementRef Reduce(int32_t production, int32_t rhsLength) override {
      Abort();
      return RecordingParser::Reduce(production, rhsLength);
    }
  } p(table.get(), Expr(3));
  EXPECT_FALSE(p.Parse());
  EXPECT_EQ(p.reductions.size(), 1u);
  EXPECT_EQ(p.ResultElement(), nullptr);
}

// --- Coded failures ---------------------------------------------------------

TEST(KsYaccParse, MissingTableAndMissingScanner) {
  ExpectKsCode([] { RecordingParser p(static_cast<KsLex*>(nullptr), nullptr); }, ksErrYaccTableMissing,
               "KsYacc0109e: Table missing, required");
  auto table = LoadYacc(YaccTableWriter::Write(expr::Grammar()));
  RecordingParser p(static_cast<KsLex*>(nullptr), table.get());  // no scanner: fine until the first read
  ExpectKsCode([&] { p.Parse(); }, ksErrLexerMissing, "KsYacc0110e: Lexer missing, required");
}

TEST(KsYaccParse, ReductionWithoutGotoIsCode15) {
  YaccTableDescription t = expr::Grammar();
  t.rows[0].gotos.clear();
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(table.get(), Expr(1));
  ExpectKsCode([&] { p.Parse(); }, ksErrParseFailed, "KsYacc0102e: Parse failed, invalid table");
  EXPECT_EQ(p.reductions.size(), 1u);
}

// Without sync information every syntax error is code 18 at once; nothing
// more is read and the offending token stays the lookahead.
TEST_F(ExprParse, SyntaxErrorWithoutSyncTokensIsCode18) {
  struct Case {
    const char* what;
    std::vector<Tok> input;
    const char* lookahead;
    int32_t state;
    int read;
  };
  const Case cases[] = {
      {"two operands", {{"n", expr::N}, {"n", expr::N}, {"+", expr::Plus}}, "n", 2, 2},
      {"dangling plus", {{"n", expr::N}, {"+", expr::Plus}}, "eof", 3, 2},
      {"empty input", {}, "eof", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingParser p(table.get(), c.input);
    ExpectKsCode([&] { p.Parse(); }, ksErrSyncNoToken, "KsYacc0105e: SyncErr failed, no valid token");
    ASSERT_NE(p.Lookahead(), nullptr);
    EXPECT_STREQ(p.Lookahead()->Text, c.lookahead);
    EXPECT_EQ(p.State(), c.state);
    EXPECT_TRUE(p.ErrorFlag());
    EXPECT_EQ(p.lexemesRead, c.read);
  }
}

// An Error override that stops, and one that repairs by hand.
TEST_F(ExprParse, ErrorOverrideStopsOrRepairs) {
  class Stopping : public RecordingParser {
   public:
    using RecordingParser::RecordingParser;
    bool Error(int32_t state, KsLexLexeme* lookahead) override {
      seen = std::to_string(state) + " " + lookahead->Text;
      return true;
    }
    std::string seen;
  } stop(table.get(), {{"n", expr::N}, {"n", expr::N}});
  EXPECT_TRUE(stop.Parse());
  EXPECT_EQ(stop.seen, "2 n");
  EXPECT_TRUE(stop.ErrorFlag());

  // Drops the offending token and looks the next one up.
  class Repairing : public RecordingParser {
   public:
    using RecordingParser::RecordingParser;
    bool Error(int32_t, KsLexLexeme*) override { return GetLookahead(true); }
  } repair(table.get(), {{"n", expr::N}, {"n", expr::N}, {"+", expr::Plus}, {"n", expr::N}});
  EXPECT_TRUE(repair.Parse());  // accepted after a repaired error
  EXPECT_EQ(repair.ResultElement()->Text, "((n)+n)");
  EXPECT_EQ(repair.ShiftsSinceError(), 2);
}

// --- Conflict resolution ----------------------------------------------------

class ConflictParse : public ::testing::Test {
 protected:
  std::unique_ptr<KsYaccTable> table = LoadYacc(YaccTableWriter::Write(lr3::Grammar()));
};

TEST_F(ConflictParse, AutomatonDecidesReduceOrShiftAndReplaysTheTokensReadAhead) {
  struct Case {
    const char* what;
    std::vector<Tok> input;
    Reductions reductions;
    std::vector<std::string> filtered;
    const char* text;
  };
  const Case cases[] = {
      {"reduce after two tokens",
       {{"a1", lr3::A}, {"a2", lr3::A}, {"b1", lr3::B}, {"b2", lr3::B}},
       {{3, 1}, {1, 4}},
       {"b1", "b2"},
       "((a1)a2b1b2)"},
      {"shift", {{"a1", lr3::A}, {"a2", lr3::A}, {"b", lr3::B}, {"c", lr3::C}}, {{2, 4}}, {"b", "c"}, "(a1a2bc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingParser p(table.get(), c.input);
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.reductions, c.reductions);
    // The tokens read ahead reach FilterLexeme once each, in input order,
    // when they become lookaheads; the end of input, read afterwards from
    // the scanner, does not.
    EXPECT_EQ(p.filtered, c.filtered);
    EXPECT_EQ(p.ResultElement()->Text, c.text);
    EXPECT_EQ(p.LexemeCache().Count(), 0);
    EXPECT_FALSE(p.ErrorFlag());
  }
}

TEST_F(ConflictParse, AutomatonWithoutTransitionReportsTheConflict) {
  const std::vector<Tok> input = {{"a1", lr3::A}, {"a2", lr3::A}, {"c", lr3::C}};
  RecordingParser stop(table.get(), input);
  stop.stopOnConflictError = true;
  EXPECT_TRUE(stop.Parse());
  EXPECT_EQ(stop.conflictErrors, 1);
  EXPECT_EQ(stop.conflictErrorState, 2);
  EXPECT_EQ(stop.conflictErrorLookahead, "a2");
  EXPECT_EQ(stop.conflictErrorConflictLookahead, "c");
  EXPECT_TRUE(stop.ErrorFlag());

  // The base form goes on to error recovery, which has no sync token here.
  RecordingParser base(table.get(), input);
  ExpectKsCode([&] { base.Parse(); }, ksErrSyncNoToken);
  EXPECT_EQ(base.conflictErrors, 1);
}

TEST_F(ConflictParse, FilterLexemeStopsOnACachedLookahead) {
  RecordingParser p(table.get(), {{"a1", lr3::A}, {"a2", lr3::A}, {"b", lr3::B}, {"c", lr3::C}});
  p.stopFilterOn = "c";
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.filtered, (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(p.reductions.empty());
}

// An automaton that goes round a cycle on the end of input never decides:
// it ends as an unresolved conflict instead of reading ends for ever.
TEST(KsYaccConflict, CycleOnEndOfInputEndsInTheConflictError) {
  YaccTableDescription t = lr3::Grammar();
  t.conflictLists[0].States[2].Row.push_back({-1, -1, 5});
  t.conflictLists[0].States.push_back({0, 0, 0, {{-1, -1, 6}}});
  t.conflictLists[0].States.push_back({0, 0, 0, {{-1, -1, 5}}});
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(table.get(), {{"a1", lr3::A}, {"a2", lr3::A}, {"b", lr3::B}});
  p.stopOnConflictError = true;
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.conflictErrors, 1);
  EXPECT_EQ(p.conflictErrorConflictLookahead, "eof");
  // b, then one end of input more than the automaton has states.
  EXPECT_EQ(p.LexemeCache().Count(), 1 + 8);
}

// A second conflict while lexemes of the first are still cached feeds them
// to its automaton first and reads only what lies beyond from the scanner.
TEST(KsYaccConflict, SecondResolutionReadsTheCacheFirst) {
  // 0: S' -> S   1: S -> a P   2: P -> b c d   3: P -> Q b e   4: Q -> (empty)
  // State 2 (after a) has a conflict on b that list 0 decides by the two
  // tokens after b: c d shifts b, e reduces Q. State 7 (after b) has a
  // second conflict, on c, which list 1 decides by the token after c: the
  // d that the first resolution has already cached.
  constexpr int32_t A = 1, B = 2, C = 3, D = 4, E = 5, S = YaccNonterminal(1), P = YaccNonterminal(2),
                    Q = YaccNonterminal(3);
  YaccTableDescription t;
  t.productions = {{1, 0}, {2, S}, {3, P}, {3, P}, {0, Q}};
  t.rows.resize(10);
  t.rows[0].actions = {Shift(A, 2)};
  t.rows[0].gotos = {{S, 1}};
  t.rows[1].actions = {AcceptOn(-1)};
  t.rows[2].actions = {Conflict(B, 0)};  // S -> a . P
  t.rows[2].gotos = {{P, 3}, {Q, 4}};
  t.rows[3].actions = {ReduceBy(-1, 1)};
  t.rows[4].actions = {Shift(B, 5)};  // P -> Q . b e
  t.rows[5].actions = {Shift(E, 6)};
  t.rows[6].actions = {ReduceBy(-1, 3)};
  t.rows[7].actions = {Conflict(C, 1)};  // P -> b . c d
  t.rows[8].actions = {Shift(D, 9)};
  t.rows[9].actions = {ReduceBy(-1, 2)};
  using namespace KsLexFlag;
  t.conflictLists.push_back({{
      {0, 0, 0, {{B, B, 1}}},
      {0, 0, 0, {{C, C, 2}, {E, E, 3}}},
      {0, 0, 0, {{D, D, 4}}},
      {4, 0, Accept | Reduce, {}},  // reduce Q -> (empty)
      {7, 0, Accept, {}},           // shift b to state 7
  }});
  t.conflictLists.push_back({{
      {0, 0, 0, {{C, C, 1}}}, {0, 0, 0, {{D, D, 2}}}, {8, 0, Accept, {}},  // shift c to state 8
  }});
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(table.get(), {{"a", A}, {"b", B}, {"c", C}, {"d", D}});
  EXPECT_FALSE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{2, 3}, {1, 2}}));
  EXPECT_EQ(p.ResultElement()->Text, "(a(bcd))");
  EXPECT_EQ(p.lexemesRead, 4);
  EXPECT_EQ(p.filtered, (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(p.LexemeCache().Count(), 0);
}

// --- Error recovery ---------------------------------------------------------

// Input with an error: the statement "x y z ;" in the middle.
const std::vector<Tok> kBadMiddle = {{"x", stmt::X}, {"w", stmt::W},   {";", stmt::Semi}, {"x", stmt::X},
                                     {"y", stmt::Y}, {"z", stmt::Z},   {";", stmt::Semi}, {"x", stmt::X},
                                     {"w", stmt::W}, {";", stmt::Semi}};

TEST(KsYaccRecovery, SyncTokensSkipInputPopAndResumeWithoutPushing) {
  struct Case {
    const char* what;
    void (*mark)(YaccTableDescription&);
  };
  const Case cases[] = {
      {"row flag 1, sync-marked ;", [](YaccTableDescription& t) { t.rows[1].actions[1].sync = true; }},
      {"row flag 4", [](YaccTableDescription& t) { t.rows[1].allSync = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    YaccTableDescription t = stmt::Grammar();
    c.mark(t);
    auto table = LoadYacc(YaccTableWriter::Write(t));
    RecordingParser p(table.get(), kBadMiddle);
    EXPECT_TRUE(p.Parse());  // accepted after a repaired error
    // y and z skipped, "x" popped, and the parse resumed in state 1 with the
    // ; as an empty statement.
    EXPECT_EQ(p.reductions, (Reductions{{3, 3}, {2, 1}, {4, 1}, {1, 2}, {3, 3}, {1, 2}}));
    EXPECT_EQ(p.ResultElement()->Text, "((((xw;))(;))(xw;))");
    EXPECT_TRUE(p.ErrorFlag());
    EXPECT_EQ(p.ShiftsSinceError(), 4);
  }
}

TEST(KsYaccRecovery, ErrorTransitionPushesAnErrorElement) {
  YaccTableDescription t = stmt::Grammar();
  t.rows[1].errorTarget = 8;
  auto table = LoadYacc(YaccTableWriter::Write(t));
  class Watching : public RecordingParser {
   public:
    using RecordingParser::RecordingParser;
    KsYaccElementRef Reduce(int32_t production, int32_t rhsLength) override {
      if (production == 5) {
        const KsYaccStackElement* error = ElementFromProduction(0);
        errorToken = error->Lexeme()->Token;
        errorText = error->Lexeme()->Text;
        errorState = error->State;
        errorLine = error->Lexeme()->Line;
      }
      return RecordingParser::Reduce(production, rhsLength);
    }
    int32_t errorToken = 0, errorState = -1, errorLine = -1;
    std::string errorText;
  } p(table.get(), kBadMiddle);
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{3, 3}, {2, 1}, {5, 2}, {1, 2}, {3, 3}, {1, 2}}));
  EXPECT_EQ(p.errorToken, -2);
  EXPECT_EQ(p.errorText, "error");
  EXPECT_EQ(p.errorLine, 0);
  EXPECT_EQ(p.errorState, 8);  // the error-transition target, though the ; was then shifted to 9
  EXPECT_EQ(p.ResultElement()->Text, "((((xw;))(error;))(xw;))");
}

// A row with an error transition and sync marks: when the transition's
// target cannot take the token, the row's own state is tried before popping.
TEST(KsYaccRecovery, ErrorTransitionThatCannotTakeTheTokenFallsBackToTheRow) {
  YaccTableDescription t = stmt::Grammar();
  t.rows[1].errorTarget = 8;         // state 8 takes only ;
  t.rows[1].actions[0].sync = true;  // x
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(table.get(), {{"x", stmt::X},
                                  {"w", stmt::W},
                                  {";", stmt::Semi},
                                  {"x", stmt::X},
                                  {"y", stmt::Y},
                                  {"x", stmt::X},
                                  {"w", stmt::W},
                                  {";", stmt::Semi}});
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{3, 3}, {2, 1}, {3, 3}, {1, 2}}));
  EXPECT_EQ(p.ResultElement()->Text, "(((xw;))(xw;))");
}

TEST(KsYaccRecovery, FailuresWhileRecovering) {
  // Code 16: the input ends while skipping and the end is no sync token.
  {
    YaccTableDescription t = stmt::Grammar();
    t.rows[1].actions[1].sync = true;
    auto table = LoadYacc(YaccTableWriter::Write(t));
    RecordingParser p(table.get(), {{"x", stmt::X}, {"w", stmt::W}, {";", stmt::Semi}, {"x", stmt::X}, {"y", stmt::Y}});
    ExpectKsCode([&] { p.Parse(); }, ksErrReadPastEof);
  }
  // Code 19: FilterLexeme stops on a lexeme the conflict automaton cached.
  {
    YaccTableDescription t = lr3::Grammar();
    t.rows[0].actions.push_back(Shift(lr3::D, 1, true));  // sync token d
    auto table = LoadYacc(YaccTableWriter::Write(t));
    RecordingParser p(table.get(), {{"a1", lr3::A}, {"a2", lr3::A}, {"c", lr3::C}, {"d", lr3::D}});
    p.stopFilterOn = "c";
    ExpectKsCode([&] { p.Parse(); }, ksErrSyncEof, "KsYacc0106e: SyncErr failed, eof");
    EXPECT_EQ(p.conflictErrors, 1);
    EXPECT_EQ(p.filtered, (std::vector<std::string>{"c"}));
  }
}

// Recovery that comes back to the same stack of states at the same
// lookahead would go round for ever: here "error" leads through T -> error
// and L -> L T back to state 1, which cannot take the ;. The second round
// shows the repetition.
TEST(KsYaccRecovery, RecoveryWithoutProgressIsCode18) {
  YaccTableDescription t = stmt::Grammar();
  t.productions.push_back({1, stmt::T});  // 6: T -> error
  t.rows[1].errorTarget = 8;
  t.rows[1].actions.erase(t.rows[1].actions.begin() + 1);  // no ; in state 1
  t.rows[8].actions = {ReduceBy(stmt::Semi, 6)};
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(
      table.get(),
      {{"x", stmt::X}, {"w", stmt::W}, {";", stmt::Semi}, {"x", stmt::X}, {"y", stmt::Y}, {";", stmt::Semi}});
  ExpectKsCode([&] { p.Parse(); }, ksErrSyncNoToken);
  EXPECT_EQ(p.reductions, (Reductions{{3, 3}, {2, 1}, {6, 1}, {1, 2}, {6, 1}, {1, 2}}));
  EXPECT_STREQ(p.Lookahead()->Text, ";");
}

// A second recovery at the same lookahead with a higher stack of other
// states is progress: «x ;» resumes in state 0 by A -> empty, then recovers
// again through state 2's error transition and is accepted.
//   0: S' -> S eof   1: A -> (empty)   2: S -> A error ;
TEST(KsYaccRecovery, SecondRecoveryAtTheSameLookaheadWithOtherStatesGoesOn) {
  constexpr int32_t X = 1, Semi = 2, S = YaccNonterminal(1), A = YaccNonterminal(2);
  YaccTableDescription t;
  t.productions = {{2, 0}, {0, A}, {3, S}};
  t.rows.resize(8);
  t.rows[0].actions = {Shift(X, 5), ReduceBy(Semi, 1, true)};
  t.rows[0].gotos = {{S, 1}, {A, 2}};
  t.rows[1].actions = {AcceptOn(-1)};
  t.rows[2].errorTarget = 6;
  t.rows[6].actions = {Shift(Semi, 7)};
  t.rows[7].actions = {ReduceBy(-1, 2)};
  auto table = LoadYacc(YaccTableWriter::Write(t));
  RecordingParser p(table.get(), {{"x", X}, {";", Semi}});
  EXPECT_TRUE(p.Parse());
  EXPECT_EQ(p.reductions, (Reductions{{1, 0}, {2, 3}}));
  EXPECT_EQ(p.ResultElement()->Text, "(()error;)");
}

// Tables that would make the parse reduce for ever without shifting: a
// cycle of unit reductions, and an empty production whose goto comes back
// to the same state (the stack grows without end). Both end in code 15
// soon; a long but finite run of reductions before one shift (a right-
// recursive list closed at the end of input) is not mistaken for either.
//   0: S' -> L eof   1: L -> x L   2: L -> x   3: A -> B   4: B -> A
//   5: B -> x        6: E -> (empty)
TEST(KsYaccParse, EndlessReductionsAreCode15) {
  constexpr int32_t X = 1, L = YaccNonterminal(1), A = YaccNonterminal(2), B = YaccNonterminal(3),
                    E = YaccNonterminal(4);
  auto grammar = [&] {
    YaccTableDescription t;
    t.productions = {{2, 0}, {2, L}, {1, L}, {1, A}, {1, B}, {1, B}, {0, E}};
    t.rows.resize(8);
    t.rows[0].actions = {Shift(X, 2)};
    t.rows[0].gotos = {{L, 1}};
    t.rows[1].actions = {AcceptOn(-1)};
    t.rows[2].actions = {Shift(X, 2), ReduceBy(-1, 2)};
    t.rows[2].gotos = {{L, 3}};
    t.rows[3].actions = {ReduceBy(-1, 1)};
    return t;
  };
  {
    SCOPED_TRACE("a list of 1000 closed at the end");
    auto table = LoadYacc(YaccTableWriter::Write(grammar()));
    RecordingParser p(table.get(), std::vector<RecordingParser::Tok>(1000, {"x", X}));
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.reductions.size(), 1000u);
  }
  {
    SCOPED_TRACE("unit reductions in a cycle");
    YaccTableDescription t = grammar();
    t.rows[0].actions = {Shift(X, 4)};
    t.rows[0].gotos = {{A, 5}, {B, 6}};
    t.rows[4].actions = {ReduceBy(-1, 5)};  // B -> x
    t.rows[5].actions = {ReduceBy(-1, 4)};  // B -> A
    t.rows[6].actions = {ReduceBy(-1, 3)};  // A -> B
    auto table = LoadYacc(YaccTableWriter::Write(t));
    RecordingParser p(table.get(), {{"x", X}});
    ExpectKsCode([&] { p.Parse(); }, ksErrParseFailed, "KsYacc0102e: Parse failed, invalid table");
    EXPECT_GT(p.reductions.size(), 10u);
    EXPECT_LT(p.reductions.size(), 300u);
  }
  {
    SCOPED_TRACE("an empty production that comes back to its state");
    YaccTableDescription t = grammar();
    t.rows[0].actions = {ReduceBy(-1, 6)};
    t.rows[0].gotos = {{E, 0}};
    auto table = LoadYacc(YaccTableWriter::Write(t));
    RecordingParser p(table.get(), {});
    ExpectKsCode([&] { p.Parse(); }, ksErrParseFailed);
    EXPECT_LT(p.reductions.size(), 300u);
  }
}

}  // namespace

namespace {

// The dense index's code keeps every field whole up to its limit, and a
// reduction past a limit has no code (its table is scanned instead).
TEST(KsYaccCode, KeepsEveryFieldUpToItsLimit) {
  using K = KsYaccAction;
  struct Case {
    KsYaccAct act;
    int32_t base;
    bool fits;
  };
  constexpr int32_t b = 300;  // the lowest nonterminal
  const Case cases[] = {
      {{K::Reduce, 0xFFFF, 31, b + 255}, b, true},
      {{K::Reduce, 0, 0, b}, b, true},
      {{K::Reduce, 7, 31, -3 + 255}, -3, true},
      {{K::Reduce, 1, 32, b}, b, false},
      {{K::Reduce, 1, 0, b + 256}, b, false},
      {{K::Reduce, 1, 0, b - 1}, b, false},
      {{K::Reduce, 1, 0, INT32_MAX}, INT32_MIN, false},
      {{K::Shift, 0xFFFF, 0, 0}, b, true},
      {{K::Conflict, 0xFFFF, 0, 0}, b, true},
      {{K::Accept, 0, 0, 0}, b, true},
      {{K::Error, 0, 0, 0}, b, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.act.Kind) << " " << c.act.Operand << " " << c.act.RhsLength
                                    << " " << c.act.Lhs << " base " << c.base);
    EXPECT_EQ(KsYaccCode::Fits(c.act, c.base), c.fits);
    if (!c.fits) continue;
    const KsYaccAct back = KsYaccCode::Decode(KsYaccCode::Encode(c.act, c.base), c.base);
    EXPECT_EQ(back.Kind, c.act.Kind);
    EXPECT_EQ(back.Operand, c.act.Operand);
    if (c.act.Kind != K::Reduce) continue;
    EXPECT_EQ(back.RhsLength, c.act.RhsLength);
    EXPECT_EQ(back.Lhs, c.act.Lhs);
  }
}

// Lookups give the same answers whether the table indexes its rows (symbols
// in a small span) or scans them (symbols spread too far to index): the
// first entry of a symbol wins, and an error entry hides a later action.
TEST(KsYaccLookup, IndexedAndScannedRowsAgree) {
  for (const int32_t plus : {expr::Plus, 1 << 30}) {
    SCOPED_TRACE(plus);
    YaccTableDescription t = expr::Grammar();
    for (YaccRow& row : t.rows)
      for (YaccAction& a : row.actions)
        if (a.symbol == expr::Plus) a.symbol = plus;
    auto table = LoadYacc(YaccTableWriter::Write(t));
    EXPECT_EQ(table->Indexed(), plus == expr::Plus);
    EXPECT_EQ(table->ActionWord(1, plus), 0x40000003u);
    EXPECT_EQ(table->ActionWord(1, -1), 0x10000000u);
    EXPECT_EQ(table->ActionWord(1, expr::N), 0u);
    EXPECT_EQ(table->ActionWord(1, -7), 0u);
    EXPECT_EQ(table->GotoTarget(0, expr::E), 1);
    EXPECT_EQ(table->GotoTarget(1, expr::E), -1);
    EXPECT_EQ(table->GotoTarget(0, YaccNonterminal(9)), -1);
    // What the parse loop reads: the same whether indexed or scanned, a
    // reduction with its production's length and left-hand side.
    const KsYaccAct shift = table->Act(1, plus);
    EXPECT_EQ(shift.Kind, KsYaccAction::Shift);
    EXPECT_EQ(shift.Operand, 3);
    EXPECT_EQ(table->Act(1, -1).Kind, KsYaccAction::Accept);
    EXPECT_EQ(table->Act(1, -7).Kind, KsYaccAction::Error);
    for (int32_t s = 0; s < table->StateCount(); ++s)
      for (int32_t symbol : {expr::N, plus, -1}) {
        const KsYaccAct a = table->Act(s, symbol);
        if (a.Kind != KsYaccAction::Reduce) continue;
        EXPECT_EQ(a.RhsLength, table->Production(a.Operand).RhsLength);
        EXPECT_EQ(a.Lhs, table->Production(a.Operand).Lhs);
      }

    RecordingParser p(table.get(), {{"n", expr::N}, {"+", plus}, {"n", expr::N}, {"+", plus}, {"n", expr::N}});
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.ResultElement()->Text, "(((n)+n)+n)");

    // An error entry for + ahead of the shift: + is a syntax error in state 1.
    t.rows[1].actions.insert(t.rows[1].actions.begin(), {plus, YaccActionKind::Error, 0, false});
    t.rows[0].gotos.push_back({expr::E, 3});  // a second goto on E is never taken
    auto shadowed = LoadYacc(YaccTableWriter::Write(t));
    EXPECT_EQ(shadowed->ActionWord(1, plus), 0u);
    EXPECT_EQ(shadowed->GotoTarget(0, expr::E), 1);
    RecordingParser q(shadowed.get(), {{"n", expr::N}, {"+", plus}, {"n", expr::N}});
    ExpectKsCode([&] { q.Parse(); }, ksErrSyncNoToken);
    EXPECT_STREQ(q.Lookahead()->Text, "+");
    EXPECT_EQ(q.State(), 1);
  }
}

}  // namespace
