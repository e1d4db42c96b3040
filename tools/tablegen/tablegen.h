// Shared pieces of the table generator: the error every phase raises and the
// subcommands that main() dispatches to.
#pragma once

#include <stdexcept>
#include <string>

namespace tablegen {

// A fault in an input file or in what it describes. The message is complete
// ("file:line: reason") and is printed as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// "file:line: reason", or "file: reason" when no line applies.
std::string Where(const std::string& file, int line, const std::string& reason);

// Reads a whole file as bytes; Error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Writes bytes through a temporary file in the target's folder and renames it
// into place, so a failed run never leaves a half-written table.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// Subcommands: each returns the process exit code.
int RunLex(int argc, char** argv);
int RunGrammar(int argc, char** argv);

}  // namespace tablegen
