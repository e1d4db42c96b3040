// The automata generated from the C token set.
#include "lex.h"
#include "reference_matcher.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace tablegen::lex {
namespace {

// The function-local static is filled on the first call and kept until the program ends, so tests
// may hold references into it and the token file is read once however many tests run.
const TokenSet& CTokens() {
  static const TokenSet set = ReadTokenSet(KS_C_TOKENS);
  return set;
}

// The position in the vector is the list number: 0 is the main list, 1 block comments, 2 line
// comments, 3 strings. A record's list field uses the same numbers, so the order matters here.
const std::vector<Dfa>& CLists() {
  static const std::vector<Dfa> lists = GenerateLists(CTokens());
  return lists;
}

// A list as tabulated: per state its token, flags and row.
struct TabulatedState {
  int token;
  uint32_t flags;
  // The transitions are low, high, target, with targets numbered by position in the expected
  // table, not as the generator numbers its states. Their order counts, because rows are compared
  // entry by entry.
  std::vector<Transition> row;
};

// Same automaton up to the numbering of states: walk both from state 0 and
// require the same records and the same ranges leading to matching states.
void ExpectEquivalent(const Dfa& dfa, const std::vector<TabulatedState>& table) {
  ASSERT_EQ(dfa.states.size(), table.size());
  // Maps each generated state to its tabulated one. An entry is made when a state is first
  // reached, before it is compared, so the lookup for a state taken off the work list always finds
  // its partner.
  std::map<int, int> toTable{{0, 0}};
  std::vector<int> work{0};
  while (!work.empty()) {
    int s = work.back();
    work.pop_back();
    int t = toTable[s];
    SCOPED_TRACE("tabulated state " + std::to_string(t));
    EXPECT_EQ(dfa.states[s].record.token, table[t].token);
    EXPECT_EQ(dfa.states[s].record.flags, table[t].flags);
    EXPECT_EQ(dfa.states[s].record.list, 0);
    // This has to stop the walk, since the loop below indexes both rows with the same i.
    ASSERT_EQ(dfa.states[s].row.size(), table[t].row.size());
    for (size_t i = 0; i < table[t].row.size(); ++i) {
      const Transition& mine = dfa.states[s].row[i];
      const Transition& theirs = table[t].row[i];
      EXPECT_EQ(mine.low, theirs.low);
      EXPECT_EQ(mine.high, theirs.high);
      // emplace leaves an existing entry alone, so a state reached a second time must lead to the
      // partner it got the first time. Only fresh states are queued, which ends the walk on loops
      // such as the string body's.
      auto [it, fresh] = toTable.emplace(mine.target, theirs.target);
      EXPECT_EQ(it->second, theirs.target) << "range " << mine.low << "-" << mine.high;
      if (fresh) work.push_back(mine.target);
    }
  }
  // The sizes were equal at the start, so this shows that the walk reached every generated state;
  // one unreachable from state 0 would otherwise go uncompared.
  EXPECT_EQ(toTable.size(), table.size());
}

TEST(CTokenLists, BlockCommentListAsTabulated) {
  ExpectEquivalent(CLists()[1],
                   {
                       {0, 0x00, {{0, 9, 1}, {10, 10, 3}, {11, 41, 1}, {42, 42, 5}, {43, 65535, 1}, {-1, -1, 4}}},
                       {145, 0x50, {}},
                       {147, 0x58, {}},
                       {146, 0x50, {}},
                       {-1, 0x50, {}},
                       {145, 0x50, {{47, 47, 2}}},
                   });
}

TEST(CTokenLists, LineCommentListAsTabulated) {
  // No state but 0 has a row, so each match takes a single character: "ab" is two matches of 148,
  // and the LF after it is one of 149.
  ExpectEquivalent(CLists()[2], {
                                    {0, 0x00, {{0, 9, 1}, {10, 10, 3}, {11, 65535, 1}, {-1, -1, 2}}},
                                    {148, 0x50, {}},
                                    {-1, 0x50, {}},
                                    {149, 0x58, {}},
                                });
}

// The string body: a backslash takes the next character other than LF along,
// so state 1 goes on to the body state even for a quote or a backslash.
TEST(CTokenLists, StringListAsTabulatedWithBackslashTakingAnyCharacter) {
  // On a\"b" the walk goes through states 2, 1, 2, 2 and stops before the last quote, giving one
  // 150 of length 4; the next match starts at that quote and gives 151. LF is in no row, not even
  // after a backslash.
  ExpectEquivalent(
      CLists()[3],
      {
          {150, 0x10, {{0, 9, 2}, {11, 33, 2}, {34, 34, 4}, {35, 91, 2}, {92, 92, 1}, {93, 65535, 2}, {-1, -1, 3}}},
          {150, 0x10, {{0, 9, 2}, {11, 65535, 2}}},
          {150, 0x10, {{0, 9, 2}, {11, 33, 2}, {35, 91, 2}, {92, 92, 1}, {93, 65535, 2}}},
          {-1, 0x50, {}},
          {151, 0x18, {}},
      });
}

// Table filling, independent of the generator's own refinement: two states
// are distinct when their records differ or some symbol leads them to
// distinct states (or one of them nowhere).
TEST(CTokenLists, MainListIsMinimal) {
  const Dfa& dfa = CLists()[0];
  const size_t n = dfa.states.size();
  std::vector<std::vector<char>> distinct(n, std::vector<char>(n, 0));
  // Pairs with different records start out distinct. The diagonal stays 0, so two states that
  // share a target are not told apart by it.
  for (size_t p = 0; p < n; ++p)
    for (size_t q = 0; q < n; ++q) distinct[p][q] = dfa.states[p].record != dfa.states[q].record;
  auto symbolsOf = [&](size_t p, size_t q) {
    std::set<int> symbols{kStartOfInput};
    for (size_t s : {p, q})
      for (const Transition& t : dfa.states[s].row) {
        // Between these points neither state changes its target, so one symbol stands for a whole
        // stretch: a range 48-57 adds 48 and 58. Trying every character for every pair is not
        // needed.
        symbols.insert(t.low);
        if (t.high < kMaxChar) symbols.insert(t.high + 1);
      }
    return symbols;
  };
  // A pair marked late in a pass can separate one already looked at, so passes repeat until one
  // marks nothing. Marks are never taken back, so this ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) {
        if (distinct[p][q]) continue;
        for (int symbol : symbolsOf(p, q)) {
          int a = dfa.Next(static_cast<int>(p), symbol), b = dfa.Next(static_cast<int>(q), symbol);
          // The first test settles the case of one missing target, and a >= 0 the case of two, so
          // -1 is never used as an index.
          if ((a < 0) != (b < 0) || (a >= 0 && distinct[a][b])) {
            // Both halves are set because the targets a and b may come in either order when they
            // are looked up.
            distinct[p][q] = distinct[q][p] = 1;
            changed = true;
            break;
          }
        }
      }
  }
  for (size_t p = 0; p < n; ++p)
    for (size_t q = p + 1; q < n; ++q)
      EXPECT_TRUE(distinct[p][q]) << "states " << p << " and " << q << " are equivalent";
}

TEST(CTokenLists, MainListStartsNoTokenOnTheListedBytes) {
  std::set<int> expected;
  for (int c = 0; c <= 8; ++c) expected.insert(c);
  for (int c = 11; c <= 31; ++c) expected.insert(c);
  for (int c : {'#', '$', '@', '\\', '`'}) expected.insert(c);
  for (int c = 127; c <= 255; ++c) expected.insert(c);
  std::set<int> dead;
  // Tab, LF and space are absent from the expected set, so they must have a transition. The
  // comparison is exact: a byte that gains or loses its transition fails the test.
  for (int c = 0; c <= 255; ++c)
    if (CLists()[0].Next(0, c) < 0) dead.insert(c);
  EXPECT_EQ(dead, expected);
}

TEST(CTokenLists, RecordsCarryTheirFlagsAndListIndices) {
  // Each entry is token, then flags and list. Tokens 63, 64 and 65 name lists 1, 2 and 3, and only
  // these carry the bit 0x20.
  const std::map<int, std::pair<uint32_t, int>> special = {
      {-1, {0x50, 0}}, {51, {0x50, 0}}, {63, {0x70, 1}}, {64, {0x70, 2}}, {65, {0x30, 3}}};
  std::set<int> tokens;
  for (const Dfa::State& s : CLists()[0].states) {
    const Record& r = s.record;
    if (!(r.flags & kFlagAccept)) {
      // A state that does not accept must hold the default record; a leftover token or list would
      // also keep it from being merged with its equals.
      EXPECT_EQ(r, Record{});
      continue;
    }
    tokens.insert(r.token);
    auto it = special.find(r.token);
    std::pair<uint32_t, int> want = it == special.end() ? std::pair<uint32_t, int>{0x10, 0} : it->second;
    EXPECT_EQ(r.flags, want.first) << "token " << r.token;
    EXPECT_EQ(r.list, want.second) << "token " << r.token;
  }
  // Tokens 51 to 144 without 52, and -1. A token missing from the set is one that no state of the
  // main list accepts.
  std::set<int> expected{-1};
  for (int t = 51; t <= 144; ++t)
    if (t != 52) expected.insert(t);
  EXPECT_EQ(tokens, expected);
}

// Every list's state 0 reads the start-of-input pseudo character into an
// accepting, ignored state of token -1; no other state reads it, and its entry
// stands last. Rows are ordered, disjoint and merged.
TEST(CTokenLists, RowsAreOrderedAndStartOfInputOnlyFromState0) {
  for (size_t l = 0; l < CLists().size(); ++l) {
    SCOPED_TRACE("list " + std::to_string(l));
    const Dfa& dfa = CLists()[l];
    ASSERT_FALSE(dfa.states[0].row.empty());
    const Transition& last = dfa.states[0].row.back();
    ASSERT_EQ(last.low, -1);
    EXPECT_EQ(last.high, -1);
    // The order here is token, list, flags, unlike the pairs of flags and list in the test above.
    EXPECT_EQ(dfa.states[last.target].record, (Record{-1, 0, 0x50}));
    for (size_t s = 0; s < dfa.states.size(); ++s) {
      const auto& row = dfa.states[s].row;
      for (size_t i = 0; i < row.size(); ++i) {
        if (row[i].low == -1) {
          EXPECT_TRUE(s == 0 && i + 1 == row.size()) << "state " << s;
          continue;
        }
        EXPECT_LE(row[i].low, row[i].high);
        EXPECT_LE(row[i].high, kMaxChar);
        if (i > 0 && row[i - 1].low != -1) {
          EXPECT_LT(row[i - 1].high, row[i].low) << "state " << s;
          // Neighbouring ranges may touch only if their targets differ: 48-50 and 51-57 both
          // leading to state 7 would have to be the single range 48-57.
          EXPECT_FALSE(row[i - 1].high + 1 == row[i].low && row[i - 1].target == row[i].target)
              << "unmerged ranges in state " << s;
        }
      }
    }
  }
}

// The same token set gives the same bytes, however often it is generated.
TEST(CTokenLists, GenerationIsRepeatable) {
  std::vector<uint8_t> first = WriteScannerTable(CLists());
  // Reads the token set again instead of using CTokens(), so that reading is covered as well as
  // generating.
  std::vector<uint8_t> again = WriteScannerTable(GenerateLists(ReadTokenSet(KS_C_TOKENS)));
  EXPECT_EQ(first, again);
}

// Random short texts from pieces that meet at the rules' edges.
TEST(CTokenLists, GeneratedListsAgreeWithReferenceMatcher) {
  // Many pieces stop just short of a longer token or run into one: "User" and "UserDefined", ".."
  // and ".", "0x" without digits, an opened quote with a backslash.
  const std::vector<std::string> pieces = {
      "a",           "L",    "l",     "u",  "U",  "x",   "X",    "e",  "E",  "f",    "F",    "_",   "0",
      "1",           "7",    "8",     "9",  ".",  "+",   "-",    "*",  "/",  "=",    "<",    ">",   "&",
      "|",           "!",    "'",     "\"", "\\", "\t",  "\n",   " ",  "#",  "\x80", "\xff", "int", "if",
      "UserDefined", "User", "while", "..", "0x", "'\\", "\\x4", "*/", "//", "/*",   "\x01"};
  // The fixed seed and the plain remainder, instead of a library distribution, give the same texts
  // on every run and platform, so a failure can be repeated.
  std::mt19937 random(20261217);
  const TokenSet& set = CTokens();
  int compared = 0;
  for (size_t l = 0; l < CLists().size(); ++l) {
    for (int i = 0; i < 20000; ++i) {
      std::string text;
      int count = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
      std::optional<testing::Match> want = testing::LongestMatch(set, static_cast<int>(l), text);
      std::optional<testing::Match> got = testing::RunDfa(CLists()[l], text);
      ASSERT_EQ(want.has_value(), got.has_value()) << "list " << l << " text '" << text << "'";
      if (!want) continue;
      // Must come before the rule number is used as an index into set.rules below.
      ASSERT_GE(want->rule, 0) << "unsettled tie on '" << text << "'";
      ASSERT_EQ(want->length, got->length) << "list " << l << " text '" << text << "'";
      const Rule& wanted = set.rules[want->rule];
      const Rule& found = set.rules[got->rule];
      // Compares what the rules yield, not their numbers, so two rules with the same token, flags
      // and list count as agreeing.
      ASSERT_EQ(std::tie(wanted.token, wanted.flags, wanted.list), std::tie(found.token, found.flags, found.list))
          << "list " << l << " text '" << text << "'";
      ++compared;
    }
  }
  // Texts that neither side matches are skipped, so this makes sure enough were really compared:
  // lists 0 to 3 supply 80000 texts, and more than half that number must match.
  EXPECT_GT(compared, 40000);
}

}  // namespace
}  // namespace tablegen::lex
