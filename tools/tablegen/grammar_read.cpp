// ReadGrammar and CheckGrammar: the grammar file's notation and its checks.
#include "grammar.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

namespace tablegen {

namespace {

// Turns grammar text into a Grammar in two stages. ReadGrammar splits the text into words and
// sorts its lines into symbols, productions and expected conflicts, judging only the form of each
// line. CheckGrammar takes that result, replaces names by symbol indices and numbers by positions,
// and enforces the rules that need the whole text, such as unique numbers without gaps. A broken
// rule ends the work with a GrammarError, so a caller gets either a complete result or none. Each
// kept line carries its line number so that the second stage can still point at it.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what)
{
    throw GrammarError(Where(file, line, what));
}

// Words of one line; a word in double quotes is kept with its quotes and may
// hold any character but a double quote; '#' outside quotes ends the line.
std::vector<std::string> SplitLine(const std::string& line, const std::string& file, int lineNo)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Carriage return counts as a blank, so text with CRLF line ends reads the same as text
        // with plain newlines.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                Fail(file, lineNo, "unterminated quoted symbol");
            if (end == i + 1)
                Fail(file, lineNo, "empty quoted symbol");
            // The closing quote ends the word even when no blank follows: "a"b gives the two words
            // "a" and b. Since the quotes stay, "if" and if are different symbol names.
            words.push_back(line.substr(i, end + 1 - i));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

bool ParseInt(const std::string& word, int32_t& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The number must fill the whole word: 12x stops at the x and is refused, as is a value that
    // does not fit 32 bits. A minus sign is accepted, which the end-of-input token -1 needs.
    return ec == std::errc() && ptr == last && !word.empty();
}

int32_t NumberOrFail(const std::string& word, const std::string& file, int line, const char* what)
{
    int32_t value = 0;
    if (!ParseInt(word, value))
        Fail(file, line, std::string("expected ") + what + ", found '" + word + "'");
    return value;
}

}  // namespace

// Lines may come in any order, because no name is looked up here. Blank lines and lines with only
// a comment give no words and are skipped, but still count towards the line number.
GrammarText ReadGrammar(const std::string& text, const std::string& fileName)
{
    GrammarText g;
    g.fileName = fileName;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w = SplitLine(line, fileName, lineNo);
        if (w.empty())
            continue;
        if (w[0] == "terminal" || w[0] == "nonterminal") {
            if (w.size() != 3)
                Fail(fileName, lineNo, "expected '" + w[0] + " NAME NUMBER'");
            SymbolLine s;
            s.terminal = w[0] == "terminal";
            s.name = w[1];
            s.number = NumberOrFail(w[2], fileName, lineNo, "a symbol number");
            s.line = lineNo;
            // Indexing the first character is valid because SplitLine produces no empty words.
            if (!s.terminal && s.name[0] == '"')
                Fail(fileName, lineNo, "a nonterminal's name is not quoted");
            g.symbols.push_back(s);
        } else if (w[0] == "expect") {
            // The word count is tested first, so the fixed positions read after it exist.
            if (w.size() != 7 || w[1] != "shift-reduce" || w[3] != "reduce" || w[5] != "shift")
                Fail(fileName, lineNo, "expected 'expect shift-reduce SYMBOL reduce P shift Q'");
            ExpectLine e;
            e.symbol = w[2];
            e.reduceProduction = NumberOrFail(w[4], fileName, lineNo, "a production number");
            e.shiftProduction = NumberOrFail(w[6], fileName, lineNo, "a production number");
            e.line = lineNo;
            g.expected.push_back(e);
        } else if (w[0].size() > 1 && w[0].back() == ':') {
            ProductionLine p;
            p.number =
                NumberOrFail(w[0].substr(0, w[0].size() - 1), fileName, lineNo, "a production number before ':'");
            if (w.size() < 3 || w[2] != "->")
                Fail(fileName, lineNo, "expected 'N: LHS -> RHS'");
            p.lhs = w[1];
            // For 3: Expr -> Expr "+" Term the words from position 3 on are Expr, "+" and Term.
            // With nothing after the arrow this range is empty, which is refused below; an empty
            // right-hand side must be written as (empty), and is then stored as an empty list.
            p.rhs.assign(w.begin() + 3, w.end());
            if (p.rhs.size() == 1 && p.rhs[0] == "(empty)")
                p.rhs.clear();
            else if (std::find(p.rhs.begin(), p.rhs.end(), "(empty)") != p.rhs.end())
                Fail(fileName, lineNo, "(empty) stands alone on a right-hand side");
            else if (p.rhs.empty())
                Fail(fileName, lineNo, "empty right-hand side; write (empty)");
            p.line = lineNo;
            g.productions.push_back(p);
        } else {
            Fail(fileName, lineNo, "unknown line beginning '" + w[0] + "'");
        }
    }
    return g;
}

// The steps build on each other: symbols are indexed before productions resolve their names, and
// productions are complete before expected conflicts refer to them by number.
Grammar CheckGrammar(const GrammarText& text)
{
    const std::string& file = text.fileName;
    Grammar g;

    // Symbols: terminals in file order, then nonterminals by number.
    std::map<std::string, const SymbolLine*> byName;
    // These maps point into text.symbols, which stays unchanged throughout the call. Terminals and
    // nonterminals have separate number spaces, so token 5 and nonterminal 5 can coexist, but
    // names are shared between both kinds.
    std::map<int32_t, const SymbolLine*> terminalByNumber, nonterminalByNumber;
    for (const SymbolLine& s : text.symbols) {
        if (!byName.emplace(s.name, &s).second)
            Fail(file, s.line, "symbol " + s.name + " is defined twice");
        auto& numbers = s.terminal ? terminalByNumber : nonterminalByNumber;
        if (!numbers.emplace(s.number, &s).second)
            Fail(file, s.line,
                 std::string(s.terminal ? "token" : "nonterminal") + " number " + std::to_string(s.number) +
                     " is given to " + numbers[s.number]->name + " and " + s.name);
        if (s.terminal && (s.number < -1 || s.number >= 0x4000))
            Fail(file, s.line, "token number " + std::to_string(s.number) + " is out of range (-1 to 16383)");
        if (!s.terminal && (s.number < 0 || s.number > 0xFFFF - 0x4000))
            Fail(file, s.line, "nonterminal number " + std::to_string(s.number) + " is out of range");
    }
    // Both entries must be known to exist before the later lookups with [], which would otherwise
    // insert a null pointer and then follow it.
    if (!terminalByNumber.count(-1))
        Fail(file, 0, "no terminal for the end of the input (token -1)");
    if (!nonterminalByNumber.count(0))
        Fail(file, 0, "no start symbol (nonterminal 0)");

    std::map<std::string, int> index;
    for (const SymbolLine& s : text.symbols) {
        if (!s.terminal)
            continue;
        // Terminals take the indices from 0 to terminalCount - 1, and later loops rely on that
        // split. With two terminals and nonterminals 5 and 0, the terminals get 0 and 1,
        // nonterminal 0 gets 2 and nonterminal 5 gets 3, whatever their order in the file.
        index[s.name] = int(g.symbols.size());
        g.symbols.push_back({s.name, true, s.number});
    }
    g.terminalCount = int(g.symbols.size());
    for (auto& [number, s] : nonterminalByNumber) {
        index[s->name] = int(g.symbols.size());
        // Nonterminal 5 is stored as 0x4005. The limit checked above, 49151, gives 0xFFFF, so the
        // sum still fits 16 bits.
        g.symbols.push_back({s->name, false, number == 0 ? 0 : 0x4000 + number});
    }
    g.startSymbol = index[nonterminalByNumber[0]->name];

    auto resolve = [&](const std::string& name, int line) {
        auto it = index.find(name);
        if (it == index.end())
            Fail(file, line, "symbol " + name + " is not defined");
        return it->second;
    };

    // Productions: numbers 0..n-1, each once.
    std::vector<const ProductionLine*> byNumber;
    for (const ProductionLine& p : text.productions) {
        // Checked before the resize below, so a number cannot ask for more than 65,536 slots.
        if (p.number < 0 || p.number > 0xFFFF)
            Fail(file, p.line, "production number " + std::to_string(p.number) + " is out of range (0 to 65535)");
        // Productions may stand in any order: if number 4 comes first, five slots are made and 0
        // to 3 stay null until their lines turn up. Slots still null after the loop are the gaps
        // reported below.
        if (size_t(p.number) >= byNumber.size())
            byNumber.resize(p.number + 1, nullptr);
        if (byNumber[p.number])
            Fail(file, p.line,
                 "production " + std::to_string(p.number) + " is defined twice (also on line " +
                     std::to_string(byNumber[p.number]->line) + ")");
        byNumber[p.number] = &p;
    }
    if (byNumber.empty())
        Fail(file, 0, "no productions");
    for (size_t n = 0; n < byNumber.size(); ++n)
        if (!byNumber[n])
            Fail(file, 0, "production numbers have a gap: " + std::to_string(n) + " is missing");

    // Walking byNumber rather than the file order makes the index in g.productions equal to the
    // production number.
    for (const ProductionLine* p : byNumber) {
        Production prod;
        prod.lhs = resolve(p->lhs, p->line);
        if (g.IsTerminal(prod.lhs))
            Fail(file, p->line, "left-hand side " + p->lhs + " is a terminal");
        for (const std::string& name : p->rhs) {
            int s = resolve(name, p->line);
            // Refusing the start symbol here keeps it from being nested inside another production.
            if (s == g.startSymbol)
                Fail(file, p->line, "the start symbol appears on a right-hand side");
            prod.rhs.push_back(s);
        }
        g.productions.push_back(prod);
    }

    // Production 0 augments the grammar: start -> X END_OF_INPUT, and only it
    // has the start symbol on its left.
    const Production& p0 = g.productions[0];
    int end = index[terminalByNumber[-1]->name];
    // The size is tested before the two elements are read. The first symbol must be a nonterminal
    // and the second the terminal with token -1.
    if (p0.lhs != g.startSymbol || p0.rhs.size() != 2 || g.IsTerminal(p0.rhs[0]) || p0.rhs[1] != end)
        Fail(file, byNumber[0]->line,
             "production 0 must be " + g.symbols[g.startSymbol].name + " -> NONTERMINAL " + g.symbols[end].name);
    std::vector<bool> hasProduction(g.symbols.size(), false);
    for (size_t n = 0; n < g.productions.size(); ++n) {
        if (n > 0 && g.productions[n].lhs == g.startSymbol)
            Fail(file, byNumber[n]->line, "only production 0 has the start symbol on its left");
        hasProduction[g.productions[n].lhs] = true;
    }
    // Starting at terminalCount skips the terminals, which have no productions of their own.
    for (size_t s = g.terminalCount; s < g.symbols.size(); ++s)
        if (!hasProduction[s])
            Fail(file, 0, "nonterminal " + g.symbols[s].name + " has no production");

    for (const ExpectLine& e : text.expected) {
        ExpectedConflict c;
        c.terminal = resolve(e.symbol, e.line);
        if (!g.IsTerminal(c.terminal))
            Fail(file, e.line, "an expected conflict is on a terminal, not on " + e.symbol);
        // Both numbers are checked before the shift production is used as an index below.
        for (int p : {e.reduceProduction, e.shiftProduction})
            if (p < 0 || size_t(p) >= g.productions.size())
                Fail(file, e.line, "production " + std::to_string(p) + " is not defined");
        c.reduceProduction = e.reduceProduction;
        c.shiftProduction = e.shiftProduction;
        const auto& rhs = g.productions[c.shiftProduction].rhs;
        // A parser can shift a terminal only where a right-hand side contains it, so a production
        // without it cannot be the shift side of this conflict.
        if (std::find(rhs.begin(), rhs.end(), c.terminal) == rhs.end())
            Fail(file, e.line, "production " + std::to_string(c.shiftProduction) + " has no " + e.symbol + " to shift");
        g.expected.push_back(c);
    }
    return g;
}

}  // namespace tablegen
