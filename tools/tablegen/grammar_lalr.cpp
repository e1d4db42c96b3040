// FindStates, FindLookaheads and FindActions: the LALR(1) automaton of a
// checked grammar and the rows of its parser table.
#include "grammar.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace tablegen {

// Both sets must have been made for the same terminal count: the loop runs over this set's words
// and reads the same indices of the other's.
bool TerminalSet::Merge(const TerminalSet& other)
{
    bool changed = false;
    for (size_t i = 0; i < words_.size(); ++i) {
        uint64_t merged = words_[i] | other.words_[i];
        changed |= merged != words_[i];
        words_[i] = merged;
    }
    return changed;
}

int Automaton::Target(int state, int symbol) const
{
    const auto& t = states[state].transitions;
    // The binary search relies on transitions sorted by symbol, which FindStates guarantees. Since
    // -1 is below every state number, the pair (symbol, -1) sorts just before the real entry for
    // that symbol, so the search lands on that entry if there is one.
    auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(symbol, -1));
    return it != t.end() && it->first == symbol ? it->second : -1;
}

namespace {

// The items of a state: its kernel and, for every nonterminal in front of a
// dot, that nonterminal's productions with the dot at the start.
std::vector<Item> Closure(const Grammar& g, const std::vector<Item>& kernel)
{
    std::vector<Item> items = kernel;
    std::vector<bool> added(g.symbols.size(), false);
    // The vector grows while it is walked, so items just added are expanded in turn. Indexing is
    // needed here because push_back may move the storage and would invalidate an iterator.
    for (size_t i = 0; i < items.size(); ++i) {
        const Production& p = g.productions[items[i].production];
        if (items[i].dot >= int(p.rhs.size()))
            continue;
        int next = p.rhs[items[i].dot];
        if (g.IsTerminal(next) || added[next])
            continue;
        // Marking the nonterminal once keeps duplicates out and ends the recursion: for a
        // production A -> A x, the new item again has A after its dot but adds nothing more.
        added[next] = true;
        for (size_t q = 0; q < g.productions.size(); ++q)
            if (g.productions[q].lhs == next)
                items.push_back({int(q), 0});
    }
    return items;
}

std::vector<bool> FindNullable(const Grammar& g)
{
    std::vector<bool> nullable(g.symbols.size(), false);
    // Repeats until a full round finds nothing new. An empty right side counts at once, since
    // all_of over no symbols is true; longer ones follow once their symbols are marked. Terminals
    // are never marked, because only left sides are set.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Production& p : g.productions) {
            if (nullable[p.lhs])
                continue;
            if (std::all_of(p.rhs.begin(), p.rhs.end(), [&](int s) { return nullable[s]; })) {
                nullable[p.lhs] = true;
                changed = true;
            }
        }
    }
    return nullable;
}

// The digraph algorithm: F(x) = F'(x) united with F(y) for every y that x
// reaches through the relation; strongly connected nodes share one set.
void Digraph(const std::vector<std::vector<int>>& relation, std::vector<TerminalSet>& sets)
{
    // A depth of 0 means not yet visited, 1 up to the node count means on the stack, and this
    // larger value means finished. Taking the minimum with a finished node therefore changes
    // nothing.
    const int infinity = int(relation.size()) + 1;
    std::vector<int> depth(relation.size(), 0);
    std::vector<int> stack;
    std::function<void(int)> traverse = [&](int x) {
        stack.push_back(x);
        int d = int(stack.size());
        depth[x] = d;
        for (int y : relation[x]) {
            if (depth[y] == 0)
                traverse(y);
            // A smaller depth coming back from y shows that x can reach a node further down the
            // stack, so x belongs to that node's component and must stay on the stack until that
            // node is done.
            depth[x] = std::min(depth[x], depth[y]);
            sets[x].Merge(sets[y]);
        }
        // Only the first-entered node of a component keeps its own depth. With 0 -> 1 and 1 -> 0,
        // node 1 drops from depth 2 to 1 and stays stacked; node 0 keeps depth 1, has merged node
        // 1's set by then, and hands the complete set back to node 1 as it is popped.
        if (depth[x] == d) {
            for (;;) {
                int top = stack.back();
                stack.pop_back();
                depth[top] = infinity;
                if (top == x)
                    break;
                sets[top] = sets[x];
            }
        }
    };
    for (size_t x = 0; x < relation.size(); ++x)
        if (depth[x] == 0)
            traverse(int(x));
}

// Gives texts such as "3 (list -> list item)", or "4 (list -> (empty))" for an empty right side.
std::string ProductionText(const Grammar& g, int number)
{
    const Production& p = g.productions[number];
    std::string s = std::to_string(number) + " (" + g.symbols[p.lhs].name + " ->";
    if (p.rhs.empty())
        s += " (empty)";
    for (int sym : p.rhs)
        s += " " + g.symbols[sym].name;
    return s + ")";
}

}  // namespace

Automaton FindStates(const Grammar& g)
{
    Automaton a;
    std::map<std::vector<Item>, int> known;
    a.states.push_back({{{0, 0}}, {}, {}});
    known[a.states[0].kernel] = 0;
    // The bound is read again on each round because new states are appended inside the loop; it
    // ends when no kernel is new. States are reached by index, since an append may move them.
    for (size_t s = 0; s < a.states.size(); ++s) {
        std::vector<Item> items = Closure(g, a.states[s].kernel);
        // The ordered map yields symbols in ascending order, which gives the transitions the order
        // Target searches by and makes the state numbering repeatable for the same grammar.
        std::map<int, std::vector<Item>> advanced;  // by the symbol after the dot
        std::vector<int> completed;
        for (const Item& it : items) {
            const Production& p = g.productions[it.production];
            if (it.dot == int(p.rhs.size()))
                completed.push_back(it.production);
            else
                advanced[p.rhs[it.dot]].push_back({it.production, it.dot + 1});
        }
        std::sort(completed.begin(), completed.end());
        std::vector<std::pair<int, int>> transitions;
        for (auto& [symbol, kernel] : advanced) {
            // Kernels are compared as whole vectors, so they must be in one fixed order; otherwise
            // the same set of items met in another order would become a second state.
            std::sort(kernel.begin(), kernel.end());
            // The next free number is stored only if the kernel is new. For a known kernel emplace
            // leaves the map alone and returns the existing entry, so the transition leads to the
            // state already made.
            auto [pos, fresh] = known.emplace(kernel, int(a.states.size()));
            if (fresh)
                a.states.push_back({kernel, {}, {}});
            transitions.emplace_back(symbol, pos->second);
        }
        a.states[s].transitions = std::move(transitions);
        a.states[s].completed = std::move(completed);
    }
    if (a.states.size() > 0x10000)
        throw GrammarError("the grammar needs " + std::to_string(a.states.size()) +
                           " states; a table holds at most 65536");
    return a;
}

Lookaheads FindLookaheads(const Grammar& g, const Automaton& a)
{
    const std::vector<bool> nullable = FindNullable(g);

    // Number the nonterminal transitions (p, A).
    std::map<std::pair<int, int>, int> transitionIndex;
    // The position in this list is the node number x shared by follow, reads, includes and the
    // lists in lookback; transitionIndex is the way back from (state, symbol) to it.
    std::vector<std::pair<int, int>> transitions;
    for (size_t p = 0; p < a.states.size(); ++p)
        for (auto [symbol, target] : a.states[p].transitions)
            if (!g.IsTerminal(symbol)) {
                transitionIndex[{int(p), symbol}] = int(transitions.size());
                transitions.emplace_back(int(p), symbol);
            }
    const size_t n = transitions.size();

    // Direct reads: the terminals shifted right after the goto; reads: the
    // nullable nonterminals that may be passed over first.
    std::vector<TerminalSet> follow(n, TerminalSet(g.terminalCount));
    std::vector<std::vector<int>> reads(n);
    // The end of the input needs no special start value: production 0 has it as an ordinary
    // terminal after X, so the transition on X from state 0 reads it directly.
    for (size_t x = 0; x < n; ++x) {
        int r = a.Target(transitions[x].first, transitions[x].second);
        for (auto [symbol, target] : a.states[r].transitions) {
            if (g.IsTerminal(symbol))
                follow[x].Insert(symbol);
            else if (nullable[symbol])
                reads[x].push_back(transitionIndex.at({r, symbol}));
        }
    }
    // This pass must come before the one over includes, which starts from the sets completed here.
    // Afterwards follow[x] also holds the terminals that can be read once nullable nonterminals
    // are passed over.
    Digraph(reads, follow);

    // Includes: (p', A) includes (p, B) when B -> beta A gamma, gamma nullable
    // and p' is reached from p over beta. Lookback: the completed item
    // B -> omega in the state reached from p over omega looks back to (p, B).
    std::vector<std::vector<int>> includes(n);
    std::map<std::pair<int, int>, std::vector<int>> lookback;  // (state, production) -> transitions
    for (size_t x = 0; x < n; ++x) {
        auto [p, b] = transitions[x];
        for (size_t q = 0; q < g.productions.size(); ++q) {
            const Production& prod = g.productions[q];
            if (prod.lhs != b)
                continue;
            // Walks the right side from p. Each step has a transition, because a state with a
            // transition on b has b's productions in its closure with the dot in front.
            int state = p;
            for (size_t i = 0; i < prod.rhs.size(); ++i) {
                int sym = prod.rhs[i];
                // For the last symbol the range after it is empty, so the test holds. With B -> A
                // C and C nullable, both A and C include (p, B); if C is not nullable, only C
                // does.
                if (!g.IsTerminal(sym) &&
                    std::all_of(prod.rhs.begin() + i + 1, prod.rhs.end(), [&](int s) { return nullable[s]; }))
                    includes[transitionIndex.at({state, sym})].push_back(int(x));
                state = a.Target(state, sym);
            }
            // The walk has ended in the state where this production is complete; for an empty
            // right side that is p itself. One such state can be reached from several p, hence a
            // list.
            lookback[{state, int(q)}].push_back(int(x));
        }
    }
    Digraph(includes, follow);

    Lookaheads la(a.states.size());
    for (size_t s = 0; s < a.states.size(); ++s)
        for (int q : a.states[s].completed) {
            TerminalSet set(g.terminalCount);
            // A completed item may have no entry, as production 0 has none when no right side uses
            // the start symbol. Its set then stays empty and gives no reduce.
            auto it = lookback.find({int(s), q});
            if (it != lookback.end())
                for (int x : it->second)
                    set.Merge(follow[x]);
            // Pushed even when empty, so that index k here keeps matching completed[k], which
            // FindActions relies on.
            la[s].push_back(set);
        }
    return la;
}

ParserTable FindActions(const Grammar& g, const Automaton& a, const Lookaheads& la)
{
    ParserTable table;
    // Kept in production order, so the number stored in a Reduce action is also the index into
    // this list.
    for (const Production& p : g.productions)
        table.description.productions.push_back({int32_t(p.rhs.size()), g.symbols[p.lhs].tableSymbol});

    // Relies on production 0 having the form start -> X END_OF_INPUT, which CheckGrammar has to
    // establish first.
    const int end = g.productions[0].rhs[1];
    std::vector<bool> expectedSeen(g.expected.size(), false);
    std::ostringstream report;
    int unexpected = 0;

    for (size_t s = 0; s < a.states.size(); ++s) {
        const State& state = a.states[s];
        // Per terminal: the shift target (or -1) and the productions to reduce.
        std::vector<int> shift(g.terminalCount, -1);
        std::vector<std::vector<int>> reduce(g.terminalCount);
        YaccRow row;
        for (auto [symbol, target] : state.transitions) {
            if (g.IsTerminal(symbol))
                shift[symbol] = target;
            else
                row.gotos.push_back({g.symbols[symbol].tableSymbol, uint32_t(target)});
        }
        for (size_t k = 0; k < state.completed.size(); ++k)
            for (int t = 0; t < g.terminalCount; ++t)
                if (la[s][k].Contains(t))
                    reduce[t].push_back(state.completed[k]);

        // Items whose dot stands before t: the productions a shift on t serves.
        auto shiftProductions = [&](int t) {
            std::vector<int> prods;
            // A state stores only its kernel, so the closure is worked out again here; this
            // happens only for terminals with a conflict.
            for (const Item& it : Closure(g, state.kernel)) {
                const auto& rhs = g.productions[it.production].rhs;
                if (it.dot < int(rhs.size()) && rhs[it.dot] == t)
                    prods.push_back(it.production);
            }
            std::sort(prods.begin(), prods.end());
            // One production can appear twice, as A -> t t does when its items with the dot at 0
            // and at 1 are both present. The sorted order also serves the binary search below.
            prods.erase(std::unique(prods.begin(), prods.end()), prods.end());
            return prods;
        };

        for (int t = 0; t < g.terminalCount; ++t) {
            // A clash between reductions cannot be declared as expected, so it always counts. If
            // the terminal can be shifted too, the block below counts a second conflict for it.
            if (reduce[t].size() > 1) {
                ++unexpected;
                report << "\n  state " << s << ", symbol " << g.symbols[t].name << ": reduce/reduce between";
                for (int q : reduce[t])
                    report << " production " << ProductionText(g, q);
            }
            if (shift[t] >= 0 && !reduce[t].empty()) {
                std::vector<int> prods = shiftProductions(t);
                bool expected = false;
                // The loop does not stop at the first match: several expected entries may name
                // different shift productions of the same conflict, and each must be marked as
                // seen. One entry may also match in several states.
                for (size_t e = 0; e < g.expected.size(); ++e) {
                    const ExpectedConflict& c = g.expected[e];
                    if (c.terminal == t && reduce[t].size() == 1 && reduce[t][0] == c.reduceProduction &&
                        std::binary_search(prods.begin(), prods.end(), c.shiftProduction)) {
                        expected = true;
                        expectedSeen[e] = true;
                    }
                }
                if (expected) {
                    table.conflicts.push_back({int(s), g.symbols[t].name, reduce[t][0], prods});
                    reduce[t].clear();
                } else {
                    // Conflicts are collected rather than thrown at once, so a single error lists
                    // those of all states. The rows built meanwhile are then never returned.
                    ++unexpected;
                    report << "\n  state " << s << ", symbol " << g.symbols[t].name
                           << ": shift/reduce between reducing production " << ProductionText(g, reduce[t][0])
                           << " and shifting for";
                    for (int q : prods)
                        report << " production " << ProductionText(g, q);
                }
            }
        }

        for (int t = 0; t < g.terminalCount; ++t) {
            int32_t token = g.symbols[t].tableSymbol;
            if (shift[t] >= 0) {
                // The end of the input after production 0's nonterminal is the accept.
                bool accept =
                    t == end && std::find(state.kernel.begin(), state.kernel.end(), Item{0, 1}) != state.kernel.end();
                // The kernel item {0, 1} is production 0 with the dot after X. The accept replaces
                // the shift and drops its target, though that target state still gets its own row.
                if (accept)
                    row.actions.push_back({token, YaccActionKind::Accept, 0});
                else
                    row.actions.push_back({token, YaccActionKind::Shift, uint32_t(shift[t])});
            } else if (!reduce[t].empty()) {
                row.actions.push_back({token, YaccActionKind::Reduce, uint32_t(reduce[t][0])});
            }
        }
        // Terminals are indexed in the order of declaration, which need not be the order of their
        // token numbers, so the row is sorted by the number written to the table.
        std::sort(row.actions.begin(), row.actions.end(),
                  [](const YaccAction& x, const YaccAction& y) { return x.symbol < y.symbol; });
        std::sort(row.gotos.begin(), row.gotos.end(),
                  [](const YaccGoto& x, const YaccGoto& y) { return x.symbol < y.symbol; });
        // A row is added for each state, even without entries, because shift and goto targets are
        // state numbers and must match row positions.
        table.description.rows.push_back(std::move(row));
    }

    // An expected entry that matched nothing is an error as well, so a grammar change that removes
    // a conflict also requires its declaration to go.
    for (size_t e = 0; e < g.expected.size(); ++e)
        if (!expectedSeen[e]) {
            ++unexpected;
            report << "\n  the expected conflict on " << g.symbols[g.expected[e].terminal].name
                   << " between reducing production " << g.expected[e].reduceProduction
                   << " and shifting for production " << g.expected[e].shiftProduction << " never arises";
        }
    if (unexpected > 0)
        throw GrammarError("the grammar is not LALR(1): " + std::to_string(unexpected) + " conflict" +
                           (unexpected > 1 ? "s" : "") + " it does not expect:" + report.str());
    return table;
}

TableCounts CountTable(const ParserTable& table)
{
    TableCounts c;
    c.productions = int(table.description.productions.size());
    c.states = int(table.description.rows.size());
    for (const YaccRow& row : table.description.rows) {
        for (const YaccAction& act : row.actions) {
            c.shifts += act.kind == YaccActionKind::Shift;
            c.reduces += act.kind == YaccActionKind::Reduce;
            c.accepts += act.kind == YaccActionKind::Accept;
        }
        c.gotos += int(row.gotos.size());
        c.maxActions = std::max(c.maxActions, int(row.actions.size()));
        c.maxGotos = std::max(c.maxGotos, int(row.gotos.size()));
        // Taken within one row, not from the two other maxima: rows with 5 actions and 1 goto, and
        // 2 actions and 3 gotos, give 6 here, not 8.
        c.maxEntries = std::max(c.maxEntries, int(row.actions.size() + row.gotos.size()));
    }
    return c;
}

}  // namespace tablegen
