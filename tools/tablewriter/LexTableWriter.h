// LexTableWriter: writes the scanner-table format (expression-list blocks and
// the table that strings them together) from a plain description.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

// One transition: characters (or token numbers) Low..High, inclusive, lead to
// state Next. Low = High = -1 is the transition on the start-of-input pseudo
// character (in a conflict list: on the end of input).
struct LexRange {
  int32_t Low;
  int32_t High;
  int32_t Next;
};

// One state: its record and its row. The row's ordinary ranges must stand in
// ascending order of Low without overlapping; the -1 range may stand anywhere.
struct LexStateDesc {
  int32_t Token = 0;
  int32_t ListIndex = 0;
  int32_t Flags = 0;
  std::vector<LexRange> Row;
};

// One expression list; state 0 is its start state.
struct LexListDesc {
  std::vector<LexStateDesc> States;
};

// Thrown for a description that cannot be written as a valid table.
class LexTableWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LexTableWriter {
 public:
  // One expression-list block: header, state records, row-offset table, then
  // the rows in state order.
  static std::vector<uint8_t> WriteBlock(const LexListDesc& list);
  // A whole scanner table: the 36-byte header and the blocks in list order.
  static std::vector<uint8_t> WriteTable(const std::vector<LexListDesc>& lists);
};

// Writes bytes to a file through a temporary file in the same folder that is
// renamed into place, so a failure leaves no half-written file. Throws
// std::runtime_error with the file name on failure.
void WriteFileReplacing(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
