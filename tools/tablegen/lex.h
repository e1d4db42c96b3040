// Scanner side of the table generator. A token-set file is read into rules
// (lex_tokenset.cpp), each list's rules become one NFA (lex_nfa.cpp), the NFA
// a DFA over character ranges with the tie-breaks applied (lex_dfa.cpp), the
// DFA is minimised and numbered (lex_minimise.cpp) and the lists are written
// as one scanner table (lex_write.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tablegen::lex {

constexpr int kStartOfInput = -1;  // pseudo character delivered once before the text
constexpr int kMaxChar = 65535;    // character ranges reach this far

// Flag bits of a state record.
enum : uint32_t {
    kFlagContext = 0x01,
    kFlagLeadingNewline = 0x02,
    kFlagPop = 0x08,
    kFlagAccept = 0x10,
    kFlagPush = 0x20,
    kFlagIgnore = 0x40,
    kFlagEndAtContext = 0x80,
};

struct Range {
    int low;
    int high;  // inclusive
    bool operator==(const Range&) const = default;
    auto operator<=>(const Range&) const = default;
};

// Sorted, non-overlapping, non-adjacent ranges of characters 0..kMaxChar.
using CharSet = std::vector<Range>;
CharSet Normalise(CharSet set);
CharSet Complement(const CharSet& set);

// Regular expression tree. Counted repetition is expanded while parsing.
struct Regex {
    enum Kind { Empty, Chars, StartOfInput, Concat, Alt, Star, Plus, Optional };
    Kind kind = Empty;
    CharSet chars;                                    // Chars
    std::vector<std::shared_ptr<const Regex>> parts;  // Concat, Alt; one for the repeats
};
using RegexPtr = std::shared_ptr<const Regex>;

struct Rule {
    std::string name;
    int token = 0;
    uint32_t flags = 0;
    int list = 0;  // record's expression-list index (push / replace target)
    RegexPtr regex;
    int line = 0;  // where it stands in the token-set file
};

struct ListSpec {
    std::vector<int> rules;  // indices into TokenSet::rules
    int line = 0;
};

struct TokenSet {
    std::string file;
    std::vector<Rule> rules;               // every rule of every list, in file order
    std::vector<ListSpec> lists;           // index = expression-list number
    std::set<std::pair<int, int>> prefer;  // (winner, loser) rule indices, transitively closed

    bool Prefers(int winner, int loser) const { return prefer.count({winner, loser}) != 0; }
};

// Reads the notation of a token-set file; Error with file, line and reason.
TokenSet ParseTokenSet(const std::string& text, const std::string& file);
TokenSet ReadTokenSet(const std::string& path);

// Thompson NFA of one list: every rule's automaton under one start state.
struct Nfa {
    struct Edge {
        Range chars;  // {-1,-1} for the start-of-input pseudo character
        int target;
    };
    struct State {
        std::vector<int> epsilon;
        std::vector<Edge> edges;
        int rule = -1;  // accepting for this rule index, or -1
    };
    std::vector<State> states;
    int start = 0;
};
Nfa BuildNfa(const TokenSet& set, int list);

// What an accepting state does; a non-accepting state has the zero record.
struct Record {
    int token = 0;
    int list = 0;
    uint32_t flags = 0;
    bool operator==(const Record&) const = default;
    auto operator<=>(const Record&) const = default;
};

struct Transition {
    int low;
    int high;
    int target;
    bool operator==(const Transition&) const = default;
};

// Deterministic automaton; state 0 is the start. Each row holds its ranges in
// ascending order, adjacent ranges with one target merged, and the
// start-of-input entry (low = high = -1) last.
struct Dfa {
    struct State {
        Record record;
        std::vector<Transition> row;
        int rule = -1;  // the rule whose token the state carries, or -1
    };
    std::vector<State> states;

    int Next(int state, int symbol) const;
};

// Subset construction over character ranges, with the pseudo character taken
// only from the start state. Accepting sets are settled by the tie-breaks; two
// rules that overlap without one raise Error naming both.
Dfa BuildDfa(const TokenSet& set, const Nfa& nfa);

// Merges equivalent states and numbers the result breadth-first from state 0.
Dfa Minimise(const Dfa& dfa);

// Every list of the token set, generated.
std::vector<Dfa> GenerateLists(const TokenSet& set);

// The size of one list's block in the table.
size_t WriteBlockSize(const Dfa& dfa);

// The scanner table's bytes for the generated lists.
std::vector<uint8_t> WriteScannerTable(const std::vector<Dfa>& lists);

}  // namespace tablegen::lex
