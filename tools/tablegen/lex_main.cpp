// tablegen lex: token-set file in, scanner table out.
#include "lex.h"
#include "tablegen.h"

#include <cstdio>
#include <exception>

namespace tablegen {

namespace lex {

// Drives the scanner side: GenerateLists takes each list through NFA, DFA and minimisation, and
// RunLex reads the token-set file, writes the table and reports sizes. The position in the
// returned vector is the expression-list number.
std::vector<Dfa> GenerateLists(const TokenSet& set)
{
    std::vector<Dfa> lists;
    for (size_t i = 0; i < set.lists.size(); ++i) {
        Nfa nfa = BuildNfa(set, static_cast<int>(i));
        lists.push_back(Minimise(BuildDfa(set, nfa)));
    }
    return lists;
}

}  // namespace lex

int RunLex(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tablegen lex <token-set file> <out.dfa>\n");
        return 2;
    }
    try {
        lex::TokenSet set = lex::ReadTokenSet(argv[1]);
        std::vector<lex::Dfa> lists = lex::GenerateLists(set);
        std::vector<uint8_t> bytes = lex::WriteScannerTable(lists);
        // The bytes for every list exist before this write, so an error in any list leaves the
        // output path untouched and ends with exit code 1; wrong usage gives 2.
        WriteFileAtomically(argv[2], std::string(bytes.begin(), bytes.end()));
        for (size_t i = 0; i < lists.size(); ++i)
            std::printf("%s: list %zu: %zu states, %zu bytes\n", argv[2], i, lists[i].states.size(),
                        lex::WriteBlockSize(lists[i]));
        std::printf("%s: %zu bytes\n", argv[2], bytes.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablegen: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace tablegen
