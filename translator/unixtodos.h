// Convert UNIX to DOS: a CR before every LF of a file, whatever precedes the
// LF (a file with CR LF already gets CR CR LF); every other byte unchanged.
#pragma once

#include <string>
#include <string_view>

std::string UnixToDos(std::string_view bytes);

// Reads the whole file, converts it and replaces it through a temporary file
// in its own folder: the file is rewritten completely or left as it was.
// Throws std::runtime_error naming the file when it cannot be read, written
// or replaced.
void ConvertUnixToDosFile(const std::string& fileName);
