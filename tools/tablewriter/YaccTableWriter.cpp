/*
 * Turns a description of parser productions, state rows and conflict lists into one little-endian
 * byte image. Write works in two passes: it first fixes the offset of each row and the total size,
 * then fills a zeroed buffer at those offsets. RowBytes supplies the sizes for the first pass and
 * must agree with what the second emits. EncodeAction and RowFlags build the packed words, and
 * WriteFile hands the finished image to WriteFileReplacing.
 */
#include "YaccTableWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kRowHeaderSize = 12;
constexpr uint32_t kEntrySize = 8;
constexpr uint64_t kSegment = 65536;

// The caller guarantees that at + 3 lies inside out; the buffer never grows here.
void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
  out[at + 2] = static_cast<uint8_t>(value >> 16);
  out[at + 3] = static_cast<uint8_t>(value >> 24);
}

// Keeps an operand in the low half of its word, clear of the flag bits an action word carries
// above it.
uint32_t Operand16(uint32_t value, const char* what) {
  if (value > 0xFFFF)
    throw std::invalid_argument(std::string("parser table: ") + what + " " + std::to_string(value) +
                                " does not fit 16 bits");
  return value;
}

// Three actions, two gotos and an error target take 12 + 8 * 6 = 60 bytes.
uint64_t RowBytes(const YaccRow& row) {
  return kRowHeaderSize + kEntrySize * (row.actions.size() + row.gotos.size() + (row.errorTarget ? 1 : 0));
}

}  // namespace

// The sync bit combines with any kind, Error included: a shift to state 5 with sync gives
// 0xC0000005. Error and Accept ignore the operand.
uint32_t YaccTableWriter::EncodeAction(const YaccAction& action) {
  uint32_t word = action.sync ? kSyncBit : 0;
  switch (action.kind) {
    case YaccActionKind::Error: break;
    case YaccActionKind::Shift: word |= kShiftBit | Operand16(action.operand, "shift target"); break;
    case YaccActionKind::Reduce: word |= kReduceBit | Operand16(action.operand, "production"); break;
    case YaccActionKind::Accept: word |= kAcceptBit; break;
    case YaccActionKind::Conflict: word |= kConflictBit | Operand16(action.operand, "conflict list"); break;
  }
  return word;
}

// A sync mark plus an error target gives 3. allSync does not imply the some-sync bit, and
// extraFlags can add bits but not clear any.
uint32_t YaccTableWriter::RowFlags(const YaccRow& row) {
  uint32_t flags = row.extraFlags;
  for (const YaccAction& a : row.actions)
    if (a.sync) flags |= kRowSomeSync;
  if (row.errorTarget) flags |= kRowErrorTransition;
  if (row.allSync) flags |= kRowAllSync;
  return flags;
}

std::vector<uint8_t> YaccTableWriter::Write(const YaccTableDescription& table) {
  // Both counts share one header word, 16 bits each.
  if (table.productions.size() > 0xFFFF) throw std::invalid_argument("parser table: more than 65,535 productions");
  if (table.conflictLists.size() > 0xFFFF) throw std::invalid_argument("parser table: more than 65,535 conflict lists");
  if (table.rows.size() > 0xFFFFFFFFu / 4) throw std::invalid_argument("parser table: too many states");

  const uint32_t states = static_cast<uint32_t>(table.rows.size());
  const uint64_t productionTable = kHeaderSize + uint64_t{4} * states;
  const uint64_t firstRow = productionTable + uint64_t{8} * table.productions.size();

  // Place the rows: in state order, none straddling a 64 KiB boundary.
  std::vector<uint64_t> rowAt(states);
  uint64_t at = firstRow;
  for (uint32_t i = 0; i < states; ++i) {
    const uint64_t size = RowBytes(table.rows[i]);
    const uint64_t next = (at / kSegment + 1) * kSegment;
    // A 44-byte row at 65,500 would end at 65,544, so it moves to 65,536. A row larger than a
    // segment cannot avoid a boundary and stays where it is.
    if (at + size > next && size <= kSegment) at = next;
    rowAt[i] = at;
    at += size;
  }
  std::vector<std::vector<uint8_t>> blocks;
  blocks.reserve(table.conflictLists.size());
  // Built before the buffer, because their sizes enter the total.
  for (const LexListDesc& list : table.conflictLists) blocks.push_back(LexTableWriter::WriteBlock(list));
  uint64_t total = at;
  for (const auto& block : blocks) total += block.size();
  // Every offset is at most total, so the narrowing casts below lose nothing.
  if (total > 0xFFFFFFFFu) throw std::invalid_argument("parser table: larger than 4 GiB");

  std::vector<uint8_t> out(static_cast<size_t>(total), 0);
  PutWord(out, 0, kMagic);
  PutWord(out, 4,
          static_cast<uint32_t>(table.productions.size()) | static_cast<uint32_t>(table.conflictLists.size()) << 16);
  PutWord(out, 8, states);
  // Without states this is where rows would have begun.
  PutWord(out, 12, static_cast<uint32_t>(states ? rowAt[0] : firstRow));
  PutWord(out, 16, static_cast<uint32_t>(productionTable));
  for (uint32_t i = 0; i < states; ++i) PutWord(out, kHeaderSize + 4 * size_t{i}, static_cast<uint32_t>(rowAt[i]));
  for (size_t p = 0; p < table.productions.size(); ++p) {
    const size_t rec = static_cast<size_t>(productionTable) + 8 * p;
    PutWord(out, rec, static_cast<uint32_t>(table.productions[p].rhsLength));
    PutWord(out, rec + 4, static_cast<uint32_t>(table.productions[p].lhs));
  }
  for (uint32_t i = 0; i < states; ++i) {
    const YaccRow& row = table.rows[i];
    size_t w = static_cast<size_t>(rowAt[i]);
    PutWord(out, w, RowFlags(row));
    PutWord(out, w + 4, static_cast<uint32_t>(row.gotos.size()));
    PutWord(out, w + 8, static_cast<uint32_t>(row.actions.size()));
    w += kRowHeaderSize;
    for (const YaccAction& a : row.actions) {
      PutWord(out, w, EncodeAction(a));
      // End of input, -1, is stored as 0xFFFFFFFF.
      PutWord(out, w + 4, static_cast<uint32_t>(a.symbol));
      w += kEntrySize;
    }
    for (const YaccGoto& g : row.gotos) {
      PutWord(out, w, Operand16(g.state, "goto target"));
      PutWord(out, w + 4, static_cast<uint32_t>(g.symbol));
      w += kEntrySize;
    }
    // Neither count above includes this entry; only the row flag announces it.
    if (row.errorTarget) {
      PutWord(out, w, Operand16(*row.errorTarget, "error-transition target"));
      PutWord(out, w + 4, 0);
    }
  }
  // Placement left at just past the last row.
  size_t c = static_cast<size_t>(at);
  for (const auto& block : blocks) {
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(c));
    c += block.size();
  }
  return out;
}

void YaccTableWriter::WriteFile(const YaccTableDescription& table, const std::filesystem::path& path) {
  // Write finishes first, so a rejected description never touches the existing file.
  WriteFileReplacing(path, Write(table));
}
