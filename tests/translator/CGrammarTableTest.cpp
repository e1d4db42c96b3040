// The parser table of the C grammar as the generator builds it and the
// build carries it: its figures, the accept state, its rows, the same bytes
// on every build, and the productions only the typedef-name token reaches.
#include "grammar.h"
#include "grammar_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace tablegen;

namespace {

// The tests build the parser table from the grammar's source text and check its counts, its rows
// and its written bytes against fixed values. BuildParserTable gives productions, rows of actions
// and gotos and the conflicts it settled, and WriteTable turns that into bytes. Each test reads
// the grammar afresh, so one may alter its copy without touching the others. State counts, token
// numbers and production numbers are written out as literals, so a change to the grammar can move
// many of them at once.
std::string CGrammarText() { return ReadFile(KS_C_GRAMMAR); }

}  // namespace

TEST(CGrammarTable, FiguresOfTheTable) {
  ParserTable table = BuildParserTable(CGrammarText(), "c_grammar.gram");
  TableCounts c = CountTable(table);
  EXPECT_EQ(c.productions, 316);
  EXPECT_EQ(c.states, 520);
  EXPECT_EQ(c.shifts, 2688);
  EXPECT_EQ(c.reduces, 6191);
  EXPECT_EQ(c.accepts, 1);
  EXPECT_EQ(c.gotos, 2237);
  EXPECT_EQ(c.maxActions, 58);
  EXPECT_EQ(c.maxGotos, 52);
  EXPECT_EQ(c.maxEntries, 108);

  ASSERT_EQ(table.conflicts.size(), 1u);
  EXPECT_EQ(table.conflicts[0].terminal, "\"else\"");
  EXPECT_EQ(table.conflicts[0].reduceProduction, 231);
  // This is the dangling else: after an inner if statement the parser could finish it by 231 or go
  // on with 232. Shifting ties the else to the nearest if, as C requires.
  EXPECT_EQ(table.conflicts[0].shiftProductions, std::vector<int>{232});
  // Resolved to shift: the state shifts "else" and reduces 231 on others.
  const YaccRow& row = table.description.rows[table.conflicts[0].state];
  const YaccAction* onElse = FindAction(row, 122);
  ASSERT_NE(onElse, nullptr);
  EXPECT_EQ(onElse->kind, YaccActionKind::Shift);
  const YaccAction* onSemicolon = FindAction(row, 76);
  ASSERT_NE(onSemicolon, nullptr);
  EXPECT_EQ(onSemicolon->kind, YaccActionKind::Reduce);
  EXPECT_EQ(onSemicolon->operand, 231u);

  std::vector<uint8_t> bytes = WriteTable(table);
  EXPECT_EQ(Word(bytes, 0), 0x4B535943u);
  EXPECT_EQ(Word(bytes, 4), 316u);  // 316 productions, no conflict lists
  EXPECT_EQ(Word(bytes, 8), 520u);
  // The numbers fit together: 20 bytes of header and 520 row offsets of 4 bytes end at 2100, and
  // 316 productions at 8 bytes each take 2528 more, which gives 4628.
  EXPECT_EQ(Word(bytes, 12), 4628u);
  EXPECT_EQ(Word(bytes, 20), 4628u);  // state 0's row comes first
  EXPECT_EQ(Word(bytes, 16), 20u + 4 * 520);
}

TEST(CGrammarTable, WithoutTheEmptyStringProductionTheOriginalFigures) {
  std::string text = CGrammarText();
  size_t at = text.find("\n315:");
  ASSERT_NE(at, std::string::npos);
  // The search found the newline before the entry, so erasing starts one past it and runs through
  // the entry's own newline. With newlines at 10 and 30, the 20 characters from 11 to 30 go and
  // the lines around them stay whole.
  text.erase(at + 1, text.find('\n', at + 1) - at);
  TableCounts c = CountTable(BuildParserTable(text, "c_grammar.gram"));
  // Production 315 is the last, so removing it leaves no gap in the numbering. It accounts for one
  // state, one shift and 43 reduces (6191 - 6148), and for no goto.
  EXPECT_EQ(c.productions, 315);
  EXPECT_EQ(c.states, 519);
  EXPECT_EQ(c.shifts, 2687);
  EXPECT_EQ(c.reduces, 6148);
  EXPECT_EQ(c.accepts, 1);
  EXPECT_EQ(c.gotos, 2237);
}

TEST(CGrammarTable, AcceptAndTheStateBehindIt) {
  ParserTable table = BuildParserTable(CGrammarText(), "c_grammar.gram");
  const auto& rows = table.description.rows;
  int unit = GotoTarget(rows[0], 0x4051);  // translation-unit
  // The value is used as an index next, so a missing goto has to stop the test here.
  ASSERT_GT(unit, 0);
  const YaccAction* end = FindAction(rows[unit], -1);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->kind, YaccActionKind::Accept);
  EXPECT_EQ(YaccTableWriter::EncodeAction(*end), 0x10000000u);

  // The state the shift would have entered stays, empty and unreached.
  std::set<uint32_t> reached{0};
  // The loop collects the targets of all shifts and gotos, with state 0 put in beforehand because
  // parsing starts there. If just one state is missing from the set and it is the empty one, every
  // other state has a way in.
  std::vector<int> empty;
  for (size_t s = 0; s < rows.size(); ++s) {
    for (const YaccAction& a : rows[s].actions)
      if (a.kind == YaccActionKind::Shift) reached.insert(a.operand);
    for (const YaccGoto& g : rows[s].gotos) reached.insert(g.state);
    if (rows[s].actions.empty() && rows[s].gotos.empty()) empty.push_back(int(s));
  }
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(reached.count(uint32_t(empty[0])), 0u);
  EXPECT_EQ(reached.size(), rows.size() - 1);
}

TEST(CGrammarTable, RowsHoldEachSymbolOnceAndValidOperands) {
  ParserTable table = BuildParserTable(CGrammarText(), "c_grammar.gram");
  const auto& d = table.description;
  // Six single tokens, ten from 53 to 62 and 78 from 66 to 144 without 112, which is already among
  // the six, make the 94 checked below.
  std::set<int32_t> tokens{-1, 52, 65, 112, 150, 151};
  for (int32_t t = 53; t <= 62; ++t) tokens.insert(t);
  for (int32_t t = 66; t <= 144; ++t)
    if (t != 112) tokens.insert(t);
  ASSERT_EQ(tokens.size(), 94u);
  for (size_t s = 0; s < d.rows.size(); ++s) {
    // One set serves both the actions and the gotos of a row, so a symbol may not turn up in both
    // either.
    std::set<int32_t> seen;
    for (const YaccAction& a : d.rows[s].actions) {
      EXPECT_TRUE(seen.insert(a.symbol).second) << "state " << s << " token " << a.symbol;
      EXPECT_TRUE(tokens.count(a.symbol)) << "state " << s << " token " << a.symbol;
      EXPECT_FALSE(a.sync);
      if (a.kind == YaccActionKind::Shift) {
        EXPECT_LT(a.operand, d.rows.size());
      }
      if (a.kind == YaccActionKind::Reduce) {
        // Production 0 ends in the accept action, so no row may reduce by it.
        EXPECT_GT(a.operand, 0u);
        EXPECT_LT(a.operand, d.productions.size());
      }
    }
    for (const YaccGoto& g : d.rows[s].gotos) {
      EXPECT_TRUE(seen.insert(g.symbol).second);
      EXPECT_GE(g.symbol, 0x4001);
      EXPECT_LE(g.symbol, 0x4061);
      EXPECT_LT(g.state, d.rows.size());
    }
    EXPECT_FALSE(d.rows[s].errorTarget.has_value());
  }
  EXPECT_EQ(d.productions[0].lhs, 0);
  EXPECT_EQ(d.productions[0].rhsLength, 2);
  EXPECT_EQ(d.productions[315].lhs, 0x4002);  // string-literal
  EXPECT_EQ(d.productions[315].rhsLength, 2);
  EXPECT_EQ(d.productions[12].rhsLength, 3);
}

TEST(CGrammarTable, SameBytesOnEveryBuild) {
  std::vector<uint8_t> first = WriteTable(BuildParserTable(CGrammarText(), "c_grammar.gram"));
  // The name passed in serves for messages, and a different one here shows that it does not find
  // its way into the bytes.
  std::vector<uint8_t> second = WriteTable(BuildParserTable(CGrammarText(), "other-name.gram"));
  EXPECT_EQ(first, second);
  std::string built = ReadFile(KS_C_LLR);
  EXPECT_EQ(std::vector<uint8_t>(built.begin(), built.end()), first);
}

// Only the productions whose every phrase holds TYPEDEF_NAME are out of
// reach of the tokens the scanner delivers.
TEST(CGrammarTable, ProductionsThatNeedTypedefName) {
  Grammar g = CheckGrammar(ReadGrammar(CGrammarText(), "c_grammar.gram"));
  // A symbol is marked once it can give some phrase without TYPEDEF_NAME. All other terminals
  // start out marked, and nonterminals follow from their productions.
  std::vector<bool> derives(g.symbols.size(), false);
  for (int t = 0; t < g.terminalCount; ++t) derives[t] = g.symbols[t].name != "TYPEDEF_NAME";
  // A production may depend on one that comes later, so the passes repeat until one changes
  // nothing. Marks are only ever added, so this ends. An empty right side counts as fulfilled and
  // marks its symbol in the first pass.
  for (bool changed = true; changed;) {
    changed = false;
    for (const Production& p : g.productions)
      if (!derives[p.lhs] && std::all_of(p.rhs.begin(), p.rhs.end(), [&](int s) { return bool(derives[s]); }))
        derives[p.lhs] = changed = true;
  }
  std::set<int> needing;
  for (size_t n = 0; n < g.productions.size(); ++n) {
    const auto& rhs = g.productions[n].rhs;
    // The right side decides, not the symbol on the left: a production is listed even when its
    // left symbol can be had through another one.
    if (!std::all_of(rhs.begin(), rhs.end(), [&](int s) { return bool(derives[s]); })) needing.insert(int(n));
  }
  std::set<int> listed{26, 103, 106, 130, 131, 132, 133, 134, 135, 187, 194, 201};
  for (int n = 261; n <= 281; ++n) listed.insert(n);
  // Twelve single numbers and the 21 from 261 to 281 make 33, which guards the list itself against
  // a slip.
  EXPECT_EQ(listed.size(), 33u);
  EXPECT_EQ(needing, listed);
}
