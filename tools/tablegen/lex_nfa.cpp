// Thompson construction: each rule's expression becomes a fragment with one
// entry and one exit; the list's start state reaches every rule's entry by an
// empty move, and each exit accepts for its rule.
#include "lex.h"

namespace tablegen::lex {

namespace {

// States are named by their index in nfa_.states, so a fragment stays usable while later calls add
// more states.
struct Fragment {
    int in;
    int out;
};

class NfaBuilder {
public:
    explicit NfaBuilder(Nfa& nfa) : nfa_(nfa) {}

    int NewState()
    {
        nfa_.states.emplace_back();
        return static_cast<int>(nfa_.states.size()) - 1;
    }
    void Epsilon(int from, int to) { nfa_.states[from].epsilon.push_back(to); }

    // Recurses over the expression and adds fresh states on each visit, even when a shared node,
    // such as a define used twice, is met again. The copies therefore never share an entry or an
    // exit.
    Fragment Build(const Regex& r)
    {
        switch (r.kind) {
        case Regex::Empty: {
            int s = NewState();
            return {s, s};
        }
        case Regex::Chars: {
            Fragment f{NewState(), NewState()};
            for (const Range& range : r.chars)
                nfa_.states[f.in].edges.push_back({range, f.out});
            return f;
        }
        case Regex::StartOfInput: {
            Fragment f{NewState(), NewState()};
            nfa_.states[f.in].edges.push_back({{kStartOfInput, kStartOfInput}, f.out});
            return f;
        }
        case Regex::Concat: {
            // Needs at least one part. The running exit moves along: for a b c the result enters
            // at a's entry and leaves at c's exit.
            Fragment whole = Build(*r.parts[0]);
            for (size_t i = 1; i < r.parts.size(); ++i) {
                Fragment next = Build(*r.parts[i]);
                Epsilon(whole.out, next.in);
                whole.out = next.out;
            }
            return whole;
        }
        case Regex::Alt: {
            Fragment f{NewState(), NewState()};
            for (const RegexPtr& part : r.parts) {
                Fragment p = Build(*part);
                Epsilon(f.in, p.in);
                Epsilon(p.out, f.out);
            }
            return f;
        }
        case Regex::Star:
        case Regex::Plus:
        case Regex::Optional: {
            Fragment f{NewState(), NewState()};
            Fragment p = Build(*r.parts[0]);
            Epsilon(f.in, p.in);
            Epsilon(p.out, f.out);
            // Star gets both extra moves. Plus lacks the bypass, so one pass through the part is
            // required; Optional lacks the way back, so one pass is the limit.
            if (r.kind != Regex::Plus)
                Epsilon(f.in, f.out);
            if (r.kind != Regex::Optional)
                Epsilon(p.out, p.in);
            return f;
        }
        }
        return {NewState(), NewState()};
    }

private:
    Nfa& nfa_;
};

}  // namespace

Nfa BuildNfa(const TokenSet& set, int list)
{
    Nfa nfa;
    NfaBuilder builder(nfa);
    nfa.start = builder.NewState();
    for (int ruleIndex : set.lists.at(list).rules) {
        Fragment f = builder.Build(*set.rules[ruleIndex].regex);
        builder.Epsilon(nfa.start, f.in);
        // This exit was made by the Build call just above, so the mark cannot overwrite that of
        // another rule.
        nfa.states[f.out].rule = ruleIndex;
    }
    return nfa;
}

}  // namespace tablegen::lex
