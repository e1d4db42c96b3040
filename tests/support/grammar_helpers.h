// Helpers of the tests that read what the grammar generator builds: a file's
// bytes, a little-endian word of a written table, and the action or goto of
// a generated row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "YaccTableWriter.h"

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline uint32_t Word(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline const YaccAction* FindAction(const YaccRow& row, int32_t token) {
  for (const YaccAction& a : row.actions)
    if (a.symbol == token) return &a;
  return nullptr;
}

inline int GotoTarget(const YaccRow& row, int32_t symbol) {
  for (const YaccGoto& g : row.gotos)
    if (g.symbol == symbol) return int(g.state);
  return -1;
}
