// The LALR(1) parser-table generator: a grammar file in, the rows of a
// parser table out. One function a phase:
//
//   ReadGrammar     text of a grammar file -> its declarations, as written
//   CheckGrammar    names resolved, numbering and definitions checked
//   FindStates      the LR(0) collection from production 0
//   FindLookaheads  LALR(1) lookaheads of every completed item
//   FindActions     shifts, reduces, accept and gotos; conflicts resolved
//                   or reported
//   WriteTable      the parser-table bytes
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "YaccTableWriter.h"
#include "tablegen.h"

namespace tablegen {

// A fault in a grammar file or a conflict the grammar does not expect.
class GrammarError : public Error {
public:
    using Error::Error;
};

// ---------------------------------------------------------------- as read

struct SymbolLine {
    std::string name;    // a bare name, or a token's text in double quotes
    int32_t number = 0;  // token number, or nonterminal number
    bool terminal = false;
    int line = 0;
};

struct ProductionLine {
    int number = 0;
    std::string lhs;
    std::vector<std::string> rhs;
    int line = 0;
};

struct ExpectLine {
    std::string symbol;
    int reduceProduction = 0;
    int shiftProduction = 0;
    int line = 0;
};

struct GrammarText {
    std::string fileName;
    std::vector<SymbolLine> symbols;
    std::vector<ProductionLine> productions;
    std::vector<ExpectLine> expected;
};

// ---------------------------------------------------------------- checked

// Symbols are indexed 0..terminalCount-1 for the terminals (in the order the
// file declares them) and terminalCount.. for the nonterminals (by number).
struct Symbol {
    std::string name;
    bool terminal = false;
    int32_t tableSymbol = 0;  // token number; 0x4000 + n for nonterminal n,
                              // 0 for the start symbol
};

struct Production {
    int lhs = 0;           // symbol index
    std::vector<int> rhs;  // symbol indices
};

struct ExpectedConflict {
    int terminal = 0;  // symbol index
    int reduceProduction = 0;
    int shiftProduction = 0;
};

struct Grammar {
    std::vector<Symbol> symbols;
    int terminalCount = 0;
    std::vector<Production> productions;  // by number; 0 is start -> X END
    std::vector<ExpectedConflict> expected;
    int startSymbol = 0;  // symbol index of nonterminal 0

    bool IsTerminal(int symbol) const { return symbol < terminalCount; }
    int NonterminalCount() const { return int(symbols.size()) - terminalCount; }
};

// ---------------------------------------------------------------- automaton

// An LR(0) item: production and dot position.
struct Item {
    int production = 0;
    int dot = 0;
    auto operator<=>(const Item&) const = default;
};

struct State {
    std::vector<Item> kernel;
    std::vector<std::pair<int, int>> transitions;  // (symbol, target state), by symbol
    std::vector<int> completed;                    // productions with the dot at the end
};

struct Automaton {
    std::vector<State> states;                // state 0 is the start state
    int Target(int state, int symbol) const;  // -1 without a transition
};

// A set of terminals by symbol index.
class TerminalSet {
public:
    explicit TerminalSet(int terminalCount = 0) : words_((terminalCount + 63) / 64, 0) {}
    void Insert(int t) { words_[t / 64] |= uint64_t(1) << (t % 64); }
    bool Contains(int t) const { return (words_[t / 64] >> (t % 64)) & 1; }
    // Adds every member of other; true when something was new.
    bool Merge(const TerminalSet& other);

private:
    std::vector<uint64_t> words_;
};

// lookaheads[state][k] belongs to automaton.states[state].completed[k].
using Lookaheads = std::vector<std::vector<TerminalSet>>;

// ---------------------------------------------------------------- table

struct ResolvedConflict {
    int state = 0;
    std::string terminal;  // the symbol's name
    int reduceProduction = 0;
    std::vector<int> shiftProductions;
};

struct ParserTable {
    // Rows in state order: actions by token number, gotos by nonterminal.
    YaccTableDescription description;
    std::vector<ResolvedConflict> conflicts;  // the expected ones, resolved to shift
};

struct TableCounts {
    int productions = 0, states = 0, shifts = 0, reduces = 0, accepts = 0, gotos = 0;
    int maxActions = 0, maxGotos = 0, maxEntries = 0;
};

// ---------------------------------------------------------------- phases

// Splits the file into terminal, nonterminal, expect and production lines;
// a line that fits none of them is an error naming file and line.
GrammarText ReadGrammar(const std::string& text, const std::string& fileName);

// Resolves every name; checks that symbols are defined once, that production
// numbers run from 0 without a gap, that every nonterminal has a production
// and that production 0 is "start -> X END_OF_INPUT".
Grammar CheckGrammar(const GrammarText& text);

// The LR(0) collection: kernels reached from the item of production 0 with
// the dot in front, in the order they are first reached.
Automaton FindStates(const Grammar& grammar);

// LALR(1) lookaheads by relations over the nonterminal transitions
// (DeRemer and Pennello): direct reads, reads, includes and lookback.
Lookaheads FindLookaheads(const Grammar& grammar, const Automaton& automaton);

// One row a state: a shift for every terminal transition, a reduce for every
// lookahead of every completed item, the accept on the end of the input after
// the start production's nonterminal, a goto for every nonterminal
// transition. A shift/reduce conflict that the grammar expects is resolved to
// shift; any other conflict, or an expected one that never arises, throws a
// GrammarError listing state, symbol and productions.
ParserTable FindActions(const Grammar& grammar, const Automaton& automaton, const Lookaheads& lookaheads);

// The table in the parser-table format, rows in state order.
std::vector<uint8_t> WriteTable(const ParserTable& table);

TableCounts CountTable(const ParserTable& table);

// The phases in order over a grammar file's text.
ParserTable BuildParserTable(const std::string& text, const std::string& fileName);

// RunGrammar (tablegen.h) is `tablegen grammar <grammar file> <out.llr>`:
// it writes the table and prints its figures.

}  // namespace tablegen
