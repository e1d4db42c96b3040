// WriteTable, the phases in order, and the `grammar` subcommand.
#include "grammar.h"

#include <cstdio>

namespace tablegen {

// Runs the grammar side from text to table file. BuildParserTable chains the phases, each working
// on the results of those before it, WriteTable turns the result into bytes after a size check,
// and RunGrammar handles the arguments, files and messages around them. Errors travel as
// exceptions up to RunGrammar, which turns them into an exit code.
std::vector<uint8_t> WriteTable(const ParserTable& table)
{
    // The loader takes the header, the row offsets and the production table
    // as one piece of at most 65,535 bytes.
    const size_t fixed = 20 + 4 * table.description.rows.size() + 8 * table.description.productions.size();
    if (fixed > 65535)
        throw GrammarError("the table's header, row offsets and productions take " + std::to_string(fixed) +
                           " bytes; at most 65535 fit");
    return YaccTableWriter::Write(table.description);
}

ParserTable BuildParserTable(const std::string& text, const std::string& fileName)
{
    Grammar grammar = CheckGrammar(ReadGrammar(text, fileName));
    Automaton automaton = FindStates(grammar);
    Lookaheads lookaheads = FindLookaheads(grammar, automaton);
    return FindActions(grammar, automaton, lookaheads);
}

int RunGrammar(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tablegen grammar <grammar file> <out.llr>\n");
        return 2;
    }
    try {
        ParserTable table = BuildParserTable(ReadWholeFile(argv[1]), argv[1]);
        std::vector<uint8_t> bytes = WriteTable(table);
        // Writing comes after every phase and the size check, so a rejected grammar never reaches
        // the output path.
        WriteFileAtomically(argv[2], std::string(bytes.begin(), bytes.end()));

        TableCounts c = CountTable(table);
        std::printf("%s: %d productions, %d states, %d shifts, %d reduces, %d accept, %d gotos, %zu bytes\n", argv[2],
                    c.productions, c.states, c.shifts, c.reduces, c.accepts, c.gotos, bytes.size());
        for (const ResolvedConflict& k : table.conflicts) {
            std::string shifts;
            // Each number brings its own leading space, so productions 4 and 9 print as "for 4 9".
            for (int p : k.shiftProductions)
                shifts += " " + std::to_string(p);
            std::printf("%s: expected conflict in state %d on %s resolved to shift: reduce %d against shift for%s\n",
                        argv[2], k.state, k.terminal.c_str(), k.reduceProduction, shifts.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablegen: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace tablegen
