/*
 * Builds the converted bytes in memory, then writes them back under the same name.
 */
#include "unixtodos.h"

#include <algorithm>

#include "filebytes.h"

std::string UnixToDos(std::string_view bytes) {
  std::string out;
  // Each LF grows the output by one byte: "a\nb\n" takes 4 + 2 = 6.
  out.reserve(bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void ConvertUnixToDosFile(const std::string& fileName) {
  WriteFileAtomic(fileName, UnixToDos(ReadFileBytes(fileName)));
}
