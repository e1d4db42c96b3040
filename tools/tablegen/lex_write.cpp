// The generated lists in the scanner-table format.
#include "lex.h"

#include "LexTableWriter.h"

namespace tablegen::lex {

namespace {

// Keeps the states in their order, because each transition's target is an index into that same
// sequence.
LexListDesc DescribeList(const Dfa& dfa)
{
    LexListDesc list;
    for (const Dfa::State& s : dfa.states) {
        LexStateDesc state;
        state.Token = s.record.token;
        state.ListIndex = s.record.list;
        state.Flags = static_cast<int32_t>(s.record.flags);
        for (const Transition& t : s.row)
            state.Row.push_back({t.low, t.high, t.target});
        list.States.push_back(std::move(state));
    }
    return list;
}

}  // namespace

// Serialises the list just to measure it, so it also throws where WriteBlock would refuse the
// list.
size_t WriteBlockSize(const Dfa& dfa) { return LexTableWriter::WriteBlock(DescribeList(dfa)).size(); }

// A list's position here is the number that pushing states use to name it.
std::vector<uint8_t> WriteScannerTable(const std::vector<Dfa>& lists)
{
    std::vector<LexListDesc> described;
    for (const Dfa& dfa : lists)
        described.push_back(DescribeList(dfa));
    return LexTableWriter::WriteTable(described);
}

}  // namespace tablegen::lex
