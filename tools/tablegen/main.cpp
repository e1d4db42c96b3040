// tablegen: the build-time generator of the scanner and parser tables.
//
//   tablegen lex <token-set file> <out.dfa>
//   tablegen grammar <grammar file> <out.llr>
#include "tablegen.h"

#include <cstdio>
#include <cstring>

namespace {

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
};

const Subcommand kSubcommands[] = {
    {"lex", "lex <token-set file> <out.dfa>", tablegen::RunLex},
    {"grammar", "grammar <grammar file> <out.llr>", tablegen::RunGrammar},
};

int Usage()
{
    std::fprintf(stderr, "usage:\n");
    for (const Subcommand& s : kSubcommands)
        std::fprintf(stderr, "  tablegen %s\n", s.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    for (const Subcommand& s : kSubcommands)
        if (std::strcmp(argv[1], s.name) == 0)
            return s.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tablegen: unknown subcommand '%s'\n", argv[1]);
    return Usage();
}
