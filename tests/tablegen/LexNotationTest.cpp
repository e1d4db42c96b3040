// The token-set notation: what it accepts, how it reports what it cannot.
#include "lex.h"
#include "reference_matcher.h"
#include "tablegen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tablegen::lex {
namespace {

using testing::RunDfa;

// Small token sets go as text through ParseTokenSet and GenerateLists, and the tests look either
// at the error that comes out or at the automaton. ErrorOf runs both phases, so a fault counts
// whichever of them finds it. Where a set is good, RunDfa or Next steps through the automaton of
// list 0, and a match leads back through set.rules to the token number.
std::string ErrorOf(const std::string& text)
{
    try {
        TokenSet set = ParseTokenSet(text, "bad.tok");
        GenerateLists(set);
    } catch (const Error& e) {
        return e.what();
    }
    // This text does not begin with "bad.tok:", so a malformed set that is accepted by mistake
    // fails its case.
    return "(no error)";
}

struct MalformedCase {
    const char* text;
    const char* where;   // "bad.tok:N:"
    const char* reason;  // part of the message
};

TEST(LexNotation, MalformedFilesNameFileLineAndReason)
{
    const MalformedCase cases[] = {
        {"list 0\nrule a 1 accept 0 \"a\"\nfrobnicate\n", "bad.tok:3:", "unknown statement 'frobnicate'"},
        {"rule a 1 accept 0 \"a\"\n", "bad.tok:1:", "rule before the first list"},
        {"list 1\n", "bad.tok:1:", "expected list 0, found list 1"},
        {"list 0\nrule a x1 accept 0 \"a\"\n", "bad.tok:2:", "bad token number 'x1'"},
        {"list 0\nrule a 1 accept+shout 0 \"a\"\n", "bad.tok:2:", "unknown flag 'shout'"},
        {"list 0\nrule a 1 ignore 0 \"a\"\n", "bad.tok:2:", "must include accept"},
        {"list 0\nrule a 1 0x14 0 \"a\"\n", "bad.tok:2:", "0x04"},
        {"list 0\nrule a 1 accept 0\n", "bad.tok:2:", "missing expression"},
        {"list 0\nrule a 1 accept 0 letter+\n", "bad.tok:2:", "undefined name 'letter'"},
        {"list 0\n\n# note\nrule a 1 accept 0 \"abc\n", "bad.tok:4:", "unterminated string"},
        {"list 0\nrule a 1 accept 0 [a-z\n", "bad.tok:2:", "unterminated class"},
        {"list 0\nrule a 1 accept 0 [z-a]\n", "bad.tok:2:", "reversed range"},
        {"list 0\nrule a 1 accept 0 [^\\0-\\uFFFF]\n", "bad.tok:2:", "empty class"},
        {"list 0\nrule a 1 accept 0 (\"a\" | \"b\"\n", "bad.tok:2:", "missing ')'"},
        {"list 0\nrule a 1 accept 0 \"a\" | \n", "bad.tok:2:", "empty alternative"},
        {"list 0\nrule a 1 accept 0 \"a\" ) \n", "bad.tok:2:", "unexpected ')"},
        {"list 0\nrule a 1 accept 0 \"\\q\"\n", "bad.tok:2:", "unknown escape '\\q'"},
        {"list 0\nrule a 1 accept 0 \"a\"{3,1}\n", "bad.tok:2:", "bad repeat count"},
        {"list 0\nrule a 1 accept 0 \"a\"\nrule a 2 accept 0 \"b\"\n", "bad.tok:3:", "defined twice (first at line 2)"},
        {"list 0\nrule a 1 accept 0 \"a\" @start\n", "bad.tok:2:", "@start may only stand alone"},
        {"list 0\nrule a 1 accept+push 4 \"a\"\n", "bad.tok:2:", "names list 4, which is not defined"},
        {"list 0\nrule a 1 accept 0 \"a\"\nlist 1\n", "bad.tok:3:", "list 1 has no rules"},
        {"list 0\nrule a 1 accept 0 \"a\"\nprefer b* over a\n", "bad.tok:3:", "'b*' names no rule"},
        {"list 0\nrule a 1 accept 0 \"a\"\nprefer a\n", "bad.tok:3:", "expected 'prefer RULES over RULES'"},
        {"list 0\nrule a 1 accept 0 \"a\"\nrule b 2 accept 0 \"a\"\nprefer a over b\nprefer b over a\n",
         "bad.tok:5:", "tie-breaks put 'a' over 'b' and 'b' over 'a'"},
        // A cycle through three rules is found at the line that closes it.
        {"list 0\nrule a 1 accept 0 \"a\"\nrule b 2 accept 0 \"a\"\nrule c 3 accept 0 \"a\"\n"
         "prefer a over b\nprefer b over c\n# note\nprefer c over a\nrule d 4 accept 0 \"d\"\n",
         "bad.tok:8:", "contradict"},
        {"", "bad.tok:", "no list defined"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message = ErrorOf(c.text);
        // With a start position of 0, rfind can match only at the very beginning, so the message
        // must open with the file and line rather than just contain them.
        EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(LexNotation, MissingFileNamesTheFile)
{
    try {
        ReadTokenSet("/nonexistent/dir/c_tokens.tok");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/c_tokens.tok: cannot open"), std::string::npos)
            << e.what();
    }
}

TEST(LexNotation, UnsettledOverlapNamesBothRulesAndAWitness)
{
    // Only "if" is matched by both word and if, so it is the one possible witness. The number rule
    // shares no text with either and must stay out of the message.
    const char* text =
        "list 0\n"
        "rule word 1 accept 0 [a-z]+\n"
        "rule number 2 accept 0 [0-9]+\n"
        "rule if 3 accept 0 \"if\"\n";
    std::string message = ErrorOf(text);
    EXPECT_NE(message.find("'word' (line 2, token 1)"), std::string::npos) << message;
    EXPECT_NE(message.find("'if' (line 4, token 3)"), std::string::npos) << message;
    EXPECT_NE(message.find("\"if\""), std::string::npos) << message;
    EXPECT_EQ(message.find("number"), std::string::npos) << message;
}

TEST(LexNotation, TieBreakDecidesOnlyTheSharedText)
{
    TokenSet set = ParseTokenSet(
        "list 0\n"
        "rule word 1 accept 0 [a-z]+\n"
        "rule if 3 accept 0 \"if\"\n"
        "prefer if over word\n",
        "t.tok");
    Dfa dfa = GenerateLists(set)[0];
    // A match holds the index of a rule, not its token number, hence the way through set.rules.
    EXPECT_EQ(set.rules[RunDfa(dfa, "if")->rule].token, 3);
    // The preference must not take longer words from the word rule: after the third letter of
    // "iff" only word still matches, and after "i" alone the if rule is not yet complete.
    EXPECT_EQ(set.rules[RunDfa(dfa, "iff")->rule].token, 1);
    EXPECT_EQ(set.rules[RunDfa(dfa, "i")->rule].token, 1);
}

TEST(LexNotation, ChainedTieBreaksSettleAThreeWayTie)
{
    TokenSet set = ParseTokenSet(
        "list 0\n"
        "rule a 1 accept 0 [a-z]+\n"
        "rule b 2 accept 0 [a-c]+\n"
        "rule c 3 accept 0 \"ab\"\n"
        "prefer c over b\n"
        "prefer b over a\n",
        "t.tok");
    Dfa dfa = GenerateLists(set)[0];
    // All three rules match "ab", yet no line sets c against a. That c wins has to follow from c
    // over b and b over a.
    EXPECT_EQ(set.rules[RunDfa(dfa, "ab")->rule].token, 3);
    // One letter more leaves rule c behind, so b beats a. In "abd" the d lies outside [a-c], and
    // only a is left.
    EXPECT_EQ(set.rules[RunDfa(dfa, "abc")->rule].token, 2);
    EXPECT_EQ(set.rules[RunDfa(dfa, "abd")->rule].token, 1);
}

// Rules that share a token and its record may overlap freely.
TEST(LexNotation, OverlapWithOneOutcomeIsNoConflict)
{
    TokenSet set = ParseTokenSet("list 0\nrule a 7 accept 0 [ab]+\nrule b 7 accept 0 \"ab\"\n", "t.tok");
    Dfa dfa = GenerateLists(set)[0];
    // Either rule may be the one recorded, so the test asks for the token they share and not for a
    // rule.
    EXPECT_EQ(set.rules[RunDfa(dfa, "ab")->rule].token, 7);
}

struct ExpressionCase {
    const char* regex;
    const char* text;
    int length;  // longest match, -1 for none
};

TEST(LexNotation, ExpressionSyntax)
{
    // Lengths count characters after C++ has read its own escapes. In "bc\377a" the negated class
    // takes b, c and the byte 377 and stops at a, which gives 3. In "abcbd" the a, then b, c, b
    // from the repeated group, then the optional d give 5. A # inside a class or a string is a
    // plain character; outside them it starts a comment.
    const ExpressionCase cases[] = {
        {"\"x\"{1,3}", "xxxx", 3},
        {"\"x\"{2}", "x", -1},
        {"\"x\"{2}", "xxx", 2},
        {"\"x\"{2,}", "xxxxx", 5},
        {"[^a]+", "bc\377a", 3},
        {"[\\x41-\\x43]+", "ABCD", 3},
        {"\"a\" (\"b\" | \"c\")* \"d\"?", "abcbd", 5},
        {"\"a\" (\"b\" | \"c\")* \"d\"?", "abx", 2},
        {"[#] \"#\" # a comment after the expression", "##", 2},
        {"[\\t\\n\\-\\]]+", "\t\n-]x", 4},
        {"digit+ \".\"", "12.", 3},
        {"\"\\\"\" \"'\" \"\\\\\"", "\"'\\", 3},
    };
    for (const ExpressionCase& c : cases) {
        SCOPED_TRACE(c.regex);
        // The definition stands before every case so that one of them can use digit. The closing
        // newline also ends the comment that one expression carries.
        std::string text = std::string("define digit [0-9]\nlist 0\nrule r 1 accept 0 ") + c.regex + "\n";
        TokenSet set = ParseTokenSet(text, "t.tok");
        std::optional<testing::Match> m = RunDfa(GenerateLists(set)[0], c.text);
        EXPECT_EQ(m ? m->length : -1, c.length);
    }
}

// A negated class reaches the top of the character range.
TEST(LexNotation, NegatedClassCoversSixteenBitCharacters)
{
    // The two rules never match the same text, since r takes one character and s takes two, so no
    // tie-break is needed. They do share their first character from 0x100 up, which forces the
    // automaton to split r's wide range there.
    TokenSet set =
        ParseTokenSet("list 0\nrule r 1 accept 0 [^\\n]\nrule s 2 accept 0 [\\u0100-\\uFFFF] \"!\"\n", "t.tok");
    Dfa dfa = GenerateLists(set)[0];
    EXPECT_GE(dfa.Next(0, 0xFFFF), 0);
    EXPECT_GE(dfa.Next(0, 0x100), 0);
    EXPECT_EQ(dfa.Next(0, '\n'), -1);
    // After 0x1234 rule r is already complete, so the state records token 1, but it must also keep
    // a way on to "!" for rule s.
    int after = dfa.Next(0, 0x1234);
    EXPECT_EQ(dfa.states[after].record.token, 1);
    EXPECT_GE(dfa.Next(after, '!'), 0);
    // The letter a lies below 0x100, so only r can have taken it and nothing may follow.
    EXPECT_EQ(dfa.Next(dfa.Next(0, 'a'), '!'), -1);
}

}  // namespace
}  // namespace tablegen::lex
