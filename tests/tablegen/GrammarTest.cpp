// The LALR(1) generator: lookaheads on small grammars where LALR(1) differs
// from simpler methods, conflict handling, grammar-file faults and the
// subcommand.
#include "grammar.h"
#include "grammar_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace tablegen;

namespace {

// Builds a table, or the text of the GrammarError it throws.
std::string BuildError(const std::string& text)
{
    try {
        BuildParserTable(text, "g.gram");
    } catch (const GrammarError& e) {
        return e.what();
    }
    // A grammar that builds without a fault gives the empty text, so a test that looks for a
    // message in it fails instead of passing unnoticed.
    return "";
}

}  // namespace

// ---------------------------------------------------------------- lookaheads

namespace {

const char* kAssignTerminals = R"(
terminal END -1
terminal "=" 1
terminal "*" 2
terminal id 3
)";

}  // namespace

// An LALR(1) grammar that is not SLR(1): after L the follow set of R holds
// "=", but the lookahead of R -> L in that state is only the end.
TEST(Lookaheads, LalrSeparatesWhatFollowSetsMerge)
{
    std::string text = std::string(kAssignTerminals) + R"(
nonterminal start 0
nonterminal S 1
nonterminal L 2
nonterminal R 3
0: start -> S END
1: S -> L "=" R
2: S -> R
3: L -> "*" R
4: L -> id
5: R -> L
)";
    ParserTable table = BuildParserTable(text, "g.gram");
    const auto& rows = table.description.rows;
    // Nonterminal numbers have 0x4000 added in the table, so 0x4002 is L. State 0 is where parsing
    // starts.
    int afterL = GotoTarget(rows[0], 0x4002);
    // GotoTarget gives -1 when there is no goto; the test must stop here, since the value indexes
    // rows below.
    ASSERT_GT(afterL, 0);
    const YaccAction* onAssign = FindAction(rows[afterL], 1);
    const YaccAction* onEnd = FindAction(rows[afterL], -1);
    ASSERT_NE(onAssign, nullptr);
    ASSERT_NE(onEnd, nullptr);
    EXPECT_EQ(onAssign->kind, YaccActionKind::Shift);
    EXPECT_EQ(onEnd->kind, YaccActionKind::Reduce);
    EXPECT_EQ(onEnd->operand, 5u);
    // FindAction returns the first entry for a symbol only. Exactly two entries in the row prove
    // that neither "=" nor the end has a second action behind the one checked above.
    EXPECT_EQ(rows[afterL].actions.size(), 2u);
    EXPECT_TRUE(table.conflicts.empty());
}

// Lookaheads that come through a nullable nonterminal (reads) and from the
// end of a right-hand side (includes), and an empty production's own.
TEST(Lookaheads, ReadsIncludesAndEmptyProductions)
{
    std::string text = R"(
terminal END -1
terminal a 1
terminal b 2
terminal c 3
terminal x 4
terminal y 5
nonterminal start 0
nonterminal S 1
nonterminal A 2
nonterminal B 3
nonterminal T 4
0: start -> S END
1: S -> A B c
2: S -> x T
3: A -> a
4: B -> (empty)
5: B -> b
6: T -> y
)";
    ParserTable table = BuildParserTable(text, "g.gram");
    const auto& rows = table.description.rows;
    // Collects the tokens of a state's reduce actions whatever the production, so a set comparison
    // catches both a missing lookahead and one too many.
    auto reducesOn = [&](int state) {
        std::set<int32_t> tokens;
        for (const YaccAction& a : rows[state].actions)
            if (a.kind == YaccActionKind::Reduce)
                tokens.insert(a.symbol);
        return tokens;
    };
    // Gives -1 both when the token has no action and when its action is not a shift, so that a
    // reduce operand, which is a production number, is not taken for a state.
    auto shiftTarget = [&](int state, int32_t token) {
        const YaccAction* a = FindAction(rows[state], token);
        return a && a->kind == YaccActionKind::Shift ? int(a->operand) : -1;
    };
    int afterA = shiftTarget(0, 1);
    ASSERT_GT(afterA, 0);
    // In S -> A B c the symbol after A is B. B can start with b (2), and because it can also be
    // empty, c (3) is seen directly after A as well.
    EXPECT_EQ(reducesOn(afterA), (std::set<int32_t>{2, 3}));  // A -> a . on b and c
    int afterAState = GotoTarget(rows[0], 0x4002);
    ASSERT_GT(afterAState, 0);
    // After A, token b is shifted for B -> b, so it must not be in this set; only c, which follows
    // B in production 1, calls for the empty production 4.
    EXPECT_EQ(reducesOn(afterAState), (std::set<int32_t>{3}));  // B -> . on c
    EXPECT_EQ(FindAction(rows[afterAState], 3)->operand, 4u);
    int afterX = shiftTarget(0, 4);
    int afterY = shiftTarget(afterX, 5);
    ASSERT_GT(afterY, 0);
    // T ends S -> x T, so whatever follows S follows T too. Production 0 puts END after S, which
    // gives -1 and nothing else.
    EXPECT_EQ(reducesOn(afterY), (std::set<int32_t>{-1}));  // T -> y . at the end only
}

// LR(1) but not LALR(1): merging the two states after c joins lookaheads d
// and e of A -> c and B -> c.
TEST(Conflicts, ReduceReduceIsReportedWithStateSymbolAndProductions)
{
    std::string text = R"(
terminal END -1
terminal a 1
terminal b 2
terminal c 3
terminal d 4
terminal e 5
nonterminal start 0
nonterminal S 1
nonterminal A 2
nonterminal B 3
0: start -> S END
1: S -> a A d
2: S -> b B d
3: S -> a B e
4: S -> b A e
5: A -> c
6: B -> c
)";
    std::string error = BuildError(text);
    // After "a c" the parser needs A before d and B before e; after "b c" it is the other way
    // round. Once the two states are merged, both reductions apply on d and on e, which makes the
    // two conflicts.
    EXPECT_NE(error.find("not LALR(1): 2 conflicts"), std::string::npos) << error;
    EXPECT_NE(error.find("symbol d: reduce/reduce between production 5 (A -> c) production 6 (B -> c)"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("symbol e: reduce/reduce"), std::string::npos) << error;
    EXPECT_NE(error.find("state "), std::string::npos) << error;
}

namespace {

// With "if" e S read and "else" next, the parser can reduce by production 1 or go on with
// production 2. That is the grammar's one conflict, and tests append an expect line to this text
// to declare it, so it must end in a newline.
const char* kIfElse = R"(
terminal END -1
terminal "if" 1
terminal "else" 2
terminal e 3
terminal s 4
nonterminal start 0
nonterminal S 1
0: start -> S END
1: S -> "if" e S
2: S -> "if" e S "else" S
3: S -> s
)";

}  // namespace

TEST(Conflicts, DanglingElseStopsUnlessExpected)
{
    std::string error = BuildError(kIfElse);
    EXPECT_NE(error.find("1 conflict it does not expect"), std::string::npos) << error;
    EXPECT_NE(error.find("symbol \"else\": shift/reduce between reducing production 1 (S -> \"if\" e S) and "
                         "shifting for production 2 (S -> \"if\" e S \"else\" S)"),
              std::string::npos)
        << error;

    ParserTable table =
        BuildParserTable(std::string(kIfElse) + "expect shift-reduce \"else\" reduce 1 shift 2\n", "g.gram");
    // An expected conflict no longer stops the build but is still recorded, and its state number
    // leads to the row to look at.
    ASSERT_EQ(table.conflicts.size(), 1u);
    const YaccRow& row = table.description.rows[table.conflicts[0].state];
    // The shift wins on "else" (token 2), which ties it to the nearest "if"; at the end of the
    // input (-1) the reduction by production 1 remains.
    EXPECT_EQ(FindAction(row, 2)->kind, YaccActionKind::Shift);
    EXPECT_EQ(FindAction(row, -1)->kind, YaccActionKind::Reduce);
    EXPECT_EQ(FindAction(row, -1)->operand, 1u);
}

TEST(Conflicts, ExpectationsThatDoNotMatchAreReported)
{
    // Declared on the wrong production: the real conflict stays unexpected.
    std::string wrong = BuildError(std::string(kIfElse) + "expect shift-reduce \"else\" reduce 3 shift 2\n");
    EXPECT_NE(wrong.find("shift/reduce between reducing production 1"), std::string::npos) << wrong;
    // One message carries both faults: the conflict that nobody declared, and the declaration on
    // production 3 that matched nothing.
    EXPECT_NE(wrong.find("never arises"), std::string::npos) << wrong;

    // Declared for a grammar without the conflict.
    std::string text = std::string(kIfElse);
    // 25 is the length of the production text being replaced, so the newline after it stays. With
    // "else" starting a statement of its own instead of continuing an "if", the conflict is gone.
    text.replace(text.find("2: S -> \"if\" e S \"else\" S"), 25, "2: S -> \"else\" S");
    std::string never = BuildError(text + "expect shift-reduce \"else\" reduce 1 shift 2\n");
    EXPECT_NE(never.find("the expected conflict on \"else\" between reducing production 1 and shifting for "
                         "production 2 never arises"),
              std::string::npos)
        << never;
}

// ---------------------------------------------------------------- table size

// The loader refuses a table whose header, row offsets and productions pass
// 65,535 bytes, so the generator must refuse to write one. S -> a a ... a
// with k symbols has k + 3 states: 20 + 4 (k + 3) + 8 x 2 bytes.
TEST(TableSize, FixedPartUpTo65535Bytes)
{
    // Writes production 1 with k times the symbol a, so that each step of k adds one state and
    // with it one row offset of 4 bytes.
    auto grammar = [](int k) {
        std::string text =
            "terminal END -1\nterminal a 1\nnonterminal start 0\nnonterminal S 1\n"
            "0: start -> S END\n1: S ->";
        for (int i = 0; i < k; ++i)
            text += " a";
        return text + "\n";
    };
    // k = 16371 gives 16374 states. Header and row offsets take 20 + 4 x 16374 = 65,516 bytes,
    // where the productions start; their 16 bytes end at 65,532, just within the limit.
    ParserTable largest = BuildParserTable(grammar(16371), "g.gram");
    EXPECT_EQ(CountTable(largest).states, 16374);
    std::vector<uint8_t> bytes = WriteTable(largest);
    EXPECT_EQ(Word(bytes, 16), 65516u);  // productions end at 65,532;
    EXPECT_EQ(Word(bytes, 12), 65536u);  // the first row would straddle 64 KiB

    // One more symbol makes 16375 states and 20 + 65,500 + 16 = 65,536 bytes. Building stays
    // outside the try because the size is refused only when the table is written.
    ParserTable tooLarge = BuildParserTable(grammar(16372), "g.gram");
    try {
        WriteTable(tooLarge);
        ADD_FAILURE() << "a fixed part of 65,536 bytes was written";
    } catch (const GrammarError& e) {
        EXPECT_NE(std::string(e.what()).find("65536 bytes"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- file faults

TEST(CheckGrammar, FaultsAreReportedWithFileAndLine)
{
    const std::string head = "terminal END -1\nterminal a 1\nnonterminal start 0\nnonterminal S 1\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {head + "0: start -> S END\n2: S -> a\n", "g.gram: production numbers have a gap: 1 is missing"},
        {head + "0: start -> S END\n1: S -> a\n1: S -> a a\n",
         "g.gram:7: production 1 is defined twice (also on line 6)"},
        {head + "0: start -> S END\n1: S -> b\n", "g.gram:6: symbol b is not defined"},
        {head + "0: start -> S END\n1: T -> a\n", "g.gram:6: symbol T is not defined"},
        {head + "terminal a 2\n0: start -> S END\n1: S -> a\n", "g.gram:5: symbol a is defined twice"},
        {head + "terminal b 1\n0: start -> S END\n1: S -> a\n", "g.gram:5: token number 1 is given to a and b"},
        {head + "nonterminal U 2\n0: start -> S END\n1: S -> a\n", "g.gram: nonterminal U has no production"},
        {head + "0: start -> S\n1: S -> a\n", "g.gram:5: production 0 must be start -> NONTERMINAL END"},
        {head + "0: start -> S END\n1: S -> a start\n", "g.gram:6: the start symbol appears on a right-hand side"},
        {head + "0: start -> S END\n1: a -> a\n", "g.gram:6: left-hand side a is a terminal"},
        {head + "0: start -> S END\n1: S ->\n", "g.gram:6: empty right-hand side; write (empty)"},
        {head + "0: start -> S END\n1: S -> a (empty)\n", "g.gram:6: (empty) stands alone"},
        {head + "0: start -> S END\n1: S = a\n", "g.gram:6: expected 'N: LHS -> RHS'"},
        {head + "0: start -> S END\nx1: S -> a\n", "g.gram:6: expected a production number before ':'"},
        {head + "0: start -> S END\n70000: S -> a\n", "g.gram:6: production number 70000 is out of range"},
        {head + "0: start -> S END\n1: S -> \"a\n", "g.gram:6: unterminated quoted symbol"},
        {head + "0: start -> S END\n1: S -> a\nrule S a\n", "g.gram:7: unknown line beginning 'rule'"},
        {head + "terminal b x\n", "g.gram:5: expected a symbol number, found 'x'"},
        {head + "terminal b 16384\n", "g.gram:5: token number 16384 is out of range"},
        {"terminal a 1\nnonterminal start 0\n0: start -> a\n", "g.gram: no terminal for the end of the input"},
        {"terminal END -1\nnonterminal S 1\n1: S -> END\n", "g.gram: no start symbol"},
        {head + "0: start -> S END\n1: S -> a\nexpect shift-reduce a reduce 1 shift 9\n",
         "g.gram:7: production 9 is not defined"},
        {head + "0: start -> S END\n1: S -> a\nexpect shift-reduce S reduce 1 shift 1\n",
         "g.gram:7: an expected conflict is on a terminal"},
        {head + "0: start -> S END\n1: S -> a\nexpect reduce-reduce a reduce 1 shift 1\n",
         "g.gram:7: expected 'expect shift-reduce SYMBOL reduce P shift Q'"},
    };
    for (const Case& c : cases) {
        std::string error = BuildError(c.text);
        // Searching backwards from position 0 can only match at the very start, so this checks a
        // prefix: the file and line must come first, while further text may follow.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error << "\nwanted: " << c.message;
    }
}

TEST(CheckGrammar, CommentsQuotedSymbolsAndEmptyRightHandSides)
{
    std::string text = R"(# a grammar
terminal END -1      # end
terminal "#" 7       # a token whose text is the comment mark
nonterminal start 0
nonterminal S 1
0: start -> S END
1: S -> (empty)   # nothing
2: S -> S "#"
)";
    // Stops after reading and checking, with no table built, so the symbols and productions can be
    // looked at directly.
    Grammar g = CheckGrammar(ReadGrammar(text, "g.gram"));
    ASSERT_EQ(g.productions.size(), 3u);
    // The word (empty) leaves no symbol behind: the right-hand side has length zero.
    EXPECT_TRUE(g.productions[1].rhs.empty());
    ASSERT_EQ(g.productions[2].rhs.size(), 2u);
    // The quoted "#" was read as a symbol both in its definition and in production 2, not as the
    // start of a comment. Token numbers go into the table unchanged.
    EXPECT_EQ(g.symbols[g.productions[2].rhs[1]].tableSymbol, 7);
    EXPECT_EQ(g.symbols[g.productions[2].lhs].tableSymbol, 0x4001);
    // The start symbol, number 0, keeps 0 in the table, while S, number 1, becomes 0x4001.
    EXPECT_EQ(g.symbols[g.productions[0].lhs].tableSymbol, 0);
}

// ---------------------------------------------------------------- subcommand

namespace {

// The pointers in argv lead into the strings of args, which is taken by value so that the command
// gets writable characters that last until it returns. The first argument is the subcommand's own
// name.
int RunCommand(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return RunGrammar(int(argv.size()), argv.data());
}

}  // namespace

TEST(GrammarCommand, WritesTheTableAndKeepsTheOldOneOnFailure)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps test programs that run at the same time out of each
    // other's directory.
    fs::path dir = fs::temp_directory_path() / ("grammar_command_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string out = (dir / "g.llr").string();
    std::string good = (dir / "good.gram").string();
    std::string bad = (dir / "bad.gram").string();
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the command reads it.
    std::ofstream(good) << kIfElse << "expect shift-reduce \"else\" reduce 1 shift 2\n";
    std::ofstream(bad) << kIfElse;

    // Exit codes: 2 for a missing argument, 0 for success and, further down, 1 for a grammar that
    // is refused or cannot be read.
    EXPECT_EQ(RunCommand({"grammar", good}), 2);
    EXPECT_EQ(RunCommand({"grammar", good, out}), 0);
    std::string written = ReadFile(out);
    std::vector<uint8_t> expected = WriteTable(BuildParserTable(ReadFile(good), good));
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);

    // The table from the good grammar is already at this path. Both failing runs name the same
    // output, so the comparison after them shows that neither touched it.
    EXPECT_EQ(RunCommand({"grammar", bad, out}), 1);
    EXPECT_EQ(RunCommand({"grammar", (dir / "missing.gram").string(), out}), 1);
    EXPECT_EQ(ReadFile(out), written);
    // The three entries are good.gram, bad.gram and g.llr.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);  // no temporaries left
    fs::remove_all(dir);
}
