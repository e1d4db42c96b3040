// Small helpers shared by the scanner tests: tables built with the writer
// and loaded from memory.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "KsLexU.h"
#include "KsResource.h"
#include "LexTableWriter.h"

inline std::unique_ptr<KsLexTable> LoadTableBytes(const std::vector<uint8_t>& bytes, const char* name = "t.dfa") {
  KsResourceStream stream(bytes.data(), bytes.size());
  return std::make_unique<KsLexTable>(name, stream);
}

inline std::unique_ptr<KsLexTable> LoadTable(const std::vector<LexListDesc>& lists) {
  return LoadTableBytes(LexTableWriter::WriteTable(lists));
}

inline uint32_t Get32(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void Set32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
