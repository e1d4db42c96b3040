// Subset construction over character ranges. Each DFA state is a set of NFA
// states; its row splits 0..65535 at every range boundary of its members and
// follows each piece. The start-of-input pseudo character is followed only
// from the start state, which is never shared with a later set.
#include "lex.h"
#include "tablegen.h"

#include <algorithm>
#include <deque>
#include <map>

namespace tablegen::lex {

// Builds a deterministic automaton from a list's NFA and answers single steps in it. BuildDfa
// starts from the closure of the NFA's start state and works through a queue, turning each new set
// of NFA states into one DFA state with its row and, if it accepts, the rule chosen by SettleTie.
// Each state also keeps a sample text that reaches it, used only in error messages. Next reads a
// finished row and returns -1 where no transition exists.
int Dfa::Next(int state, int symbol) const
{
    for (const Transition& t : states[state].row) {
        if (symbol == kStartOfInput) {
            if (t.low == kStartOfInput)
                return t.target;
            continue;
        }
        // Ranges ascend, so the search can stop early: with rows for 48-57 and 97-122, symbol 60
        // fails at the second entry. The start-of-input entry has low -1 and matches no ordinary
        // character.
        if (t.low > symbol)
            return -1;
        if (t.low <= symbol && symbol <= t.high)
            return t.target;
    }
    return -1;
}

namespace {

using StateSet = std::vector<int>;  // sorted NFA state numbers

// The result is sorted and free of duplicates, so equal sets compare equal as map keys in
// BuildDfa.
StateSet Closure(const Nfa& nfa, StateSet seeds)
{
    std::vector<char> seen(nfa.states.size(), 0);
    StateSet out;
    while (!seeds.empty()) {
        int s = seeds.back();
        seeds.pop_back();
        // A state can be pushed more than once before it is visited. This test drops the repeats
        // and also ends loops of epsilon edges.
        if (seen[s])
            continue;
        seen[s] = 1;
        out.push_back(s);
        for (int t : nfa.states[s].epsilon)
            if (!seen[t])
                seeds.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A text leading to a state, shown in messages.
std::string Show(const std::vector<int>& witness)
{
    std::string out = "\"";
    for (int c : witness) {
        if (c == kStartOfInput)
            out += "@start";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c >= 32 && c < 127)
            out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, c < 256 ? "\\x%02X" : "\\u%04X", c);
            out += buf;
        }
    }
    return out + "\"";
}

Record RecordOf(const Rule& r) { return {r.token, r.list, r.flags}; }

// Chooses the rule whose token a set of accepting NFA states carries: the one
// that every other candidate with a different outcome yields to.
int SettleTie(const TokenSet& set, const std::vector<int>& rules, const std::vector<int>& witness)
{
    for (int r : rules) {
        bool wins = std::all_of(rules.begin(), rules.end(), [&](int s) {
            return s == r || set.Prefers(r, s) || RecordOf(set.rules[r]) == RecordOf(set.rules[s]);
        });
        if (wins)
            return r;
    }
    for (int a : rules)
        for (int b : rules)
            if (a < b && !set.Prefers(a, b) && !set.Prefers(b, a) && RecordOf(set.rules[a]) != RecordOf(set.rules[b])) {
                const Rule& ra = set.rules[a];
                const Rule& rb = set.rules[b];
                throw Error(Where(set.file, rb.line,
                                  "rules '" + ra.name + "' (line " + std::to_string(ra.line) + ", token " +
                                      std::to_string(ra.token) + ") and '" + rb.name + "' (line " +
                                      std::to_string(rb.line) + ", token " + std::to_string(rb.token) +
                                      ") both match " + Show(witness) + " and no tie-break settles it"));
            }
    throw Error(Where(set.file, set.rules[rules[0]].line, "tie-breaks leave no single winner for " + Show(witness)));
}

}  // namespace

Dfa BuildDfa(const TokenSet& set, const Nfa& nfa)
{
    Dfa dfa;
    // The flag keeps the start state apart from a later state with the same members, which must
    // not follow start-of-input.
    std::map<std::pair<bool, StateSet>, int> index;  // (is start, members) -> DFA state
    std::vector<StateSet> members;
    std::vector<std::vector<int>> witness;
    std::deque<int> work;

    // A new number is the current size of dfa.states; members and witness grow in step, so one
    // number indexes all three.
    auto stateFor = [&](bool isStart, StateSet s, const std::vector<int>& text) {
        auto key = std::make_pair(isStart, s);
        auto it = index.find(key);
        if (it != index.end())
            return it->second;
        int n = static_cast<int>(dfa.states.size());
        index.emplace(std::move(key), n);
        members.push_back(std::move(s));
        witness.push_back(text);
        dfa.states.emplace_back();
        work.push_back(n);
        return n;
    };
    // This first call gets number 0, which the start-of-input test below relies on.
    stateFor(true, Closure(nfa, {nfa.start}), {});

    while (!work.empty()) {
        int d = work.front();
        work.pop_front();
        // Copies are needed because stateFor appends to members and witness, which can move their
        // elements.
        const StateSet here = members[d];
        const std::vector<int> text = witness[d];

        std::vector<int> rules;
        for (int s : here)
            if (nfa.states[s].rule >= 0)
                rules.push_back(nfa.states[s].rule);
        std::sort(rules.begin(), rules.end());
        rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
        if (!rules.empty()) {
            int winner = SettleTie(set, rules, text);
            dfa.states[d].rule = winner;
            dfa.states[d].record = RecordOf(set.rules[winner]);
        }

        // Split the character axis at every boundary of the members' edges.
        std::vector<Nfa::Edge> edges;
        std::vector<int> points;
        StateSet startTargets;
        for (int s : here)
            for (const Nfa::Edge& e : nfa.states[s].edges) {
                if (e.chars.low == kStartOfInput) {
                    startTargets.push_back(e.target);
                    continue;
                }
                edges.push_back(e);
                points.push_back(e.chars.low);
                // One past the end, so each point is where a piece begins. Edges 97-122 and
                // 105-105 give the points 97, 105, 106 and 123, hence the pieces 97-104, 105-105
                // and 106-122.
                points.push_back(e.chars.high + 1);
            }
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());

        std::vector<Transition> row;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            int low = points[i], high = points[i + 1] - 1;
            StateSet targets;
            for (const Nfa::Edge& e : edges)
                if (e.chars.low <= low && high <= e.chars.high)
                    targets.push_back(e.target);
            // A gap between edges, such as 58-96 between digits and small letters, gets no entry.
            if (targets.empty())
                continue;
            std::vector<int> next = text;
            next.push_back(low);
            int t = stateFor(false, Closure(nfa, targets), next);
            // Neighbouring pieces can lead to the same set, so 97-104 and 105-122 with one target
            // become the single entry 97-122.
            if (!row.empty() && row.back().target == t && row.back().high + 1 == low)
                row.back().high = high;
            else
                row.push_back({low, high, t});
        }
        // Other states may collect start-of-input targets too, but those are dropped here.
        if (d == 0 && !startTargets.empty()) {
            std::vector<int> next = text;
            next.push_back(kStartOfInput);
            int t = stateFor(false, Closure(nfa, startTargets), next);
            row.push_back({kStartOfInput, kStartOfInput, t});
        }
        dfa.states[d].row = std::move(row);
    }
    return dfa;
}

}  // namespace tablegen::lex
