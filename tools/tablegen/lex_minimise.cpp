// Minimisation by partition refinement: states start grouped by their record
// and are split until every group's members agree, range by range, on the
// group each character leads to. The groups become the states, numbered
// breadth-first from the start so equal inputs give equal tables.
#include "lex.h"

#include <deque>
#include <map>

namespace tablegen::lex {

namespace {

// A row with its targets replaced by group numbers, adjacent equal ranges merged.
std::vector<Transition> MapRow(const std::vector<Transition>& row, const std::vector<int>& group)
{
    std::vector<Transition> out;
    for (const Transition& t : row) {
        int g = group[t.target];
        if (t.low != kStartOfInput && !out.empty() && out.back().low != kStartOfInput && out.back().target == g &&
            out.back().high + 1 == t.low)
            out.back().high = t.high;
        else
            out.push_back({t.low, t.high, g});
    }
    return out;
}

struct RowKey {
    std::vector<Transition> row;
    bool operator<(const RowKey& o) const
    {
        return std::lexicographical_compare(
            row.begin(), row.end(), o.row.begin(), o.row.end(), [](const Transition& a, const Transition& b) {
                return std::tie(a.low, a.high, a.target) < std::tie(b.low, b.high, b.target);
            });
    }
};

}  // namespace

Dfa Minimise(const Dfa& dfa)
{
    const size_t n = dfa.states.size();
    std::vector<int> group(n);
    size_t groups = 0;
    {
        std::map<Record, int> byRecord;
        for (size_t s = 0; s < n; ++s)
            group[s] = byRecord.emplace(dfa.states[s].record, static_cast<int>(byRecord.size())).first->second;
        groups = byRecord.size();
    }
    for (;;) {
        std::map<std::pair<int, RowKey>, int> bySignature;
        std::vector<int> next(n);
        for (size_t s = 0; s < n; ++s) {
            auto key = std::make_pair(group[s], RowKey{MapRow(dfa.states[s].row, group)});
            next[s] = bySignature.emplace(std::move(key), static_cast<int>(bySignature.size())).first->second;
        }
        group.swap(next);
        if (bySignature.size() == groups)
            break;
        groups = bySignature.size();
    }

    // Number the groups breadth-first from the start state's group.
    std::vector<int> representative(groups, -1);
    for (size_t s = 0; s < n; ++s)
        if (representative[group[s]] < 0)
            representative[group[s]] = static_cast<int>(s);
    std::vector<int> number(groups, -1);
    std::vector<int> order;
    std::deque<int> work{group[0]};
    number[group[0]] = 0;
    order.push_back(group[0]);
    while (!work.empty()) {
        int g = work.front();
        work.pop_front();
        for (const Transition& t : dfa.states[representative[g]].row) {
            int tg = group[t.target];
            if (number[tg] < 0) {
                number[tg] = static_cast<int>(order.size());
                order.push_back(tg);
                work.push_back(tg);
            }
        }
    }

    Dfa out;
    std::vector<int> renumber(n);
    for (size_t s = 0; s < n; ++s)
        renumber[s] = number[group[s]];
    for (int g : order) {
        const Dfa::State& rep = dfa.states[representative[g]];
        Dfa::State state;
        state.record = rep.record;
        state.rule = rep.rule;
        state.row = MapRow(rep.row, renumber);
        out.states.push_back(std::move(state));
    }
    return out;
}

}  // namespace tablegen::lex
