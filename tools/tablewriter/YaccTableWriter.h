// Writes the binary parser table read by KsYaccTable from a plain description
// of productions, state rows, actions, gotos, sync marks, error transitions
// and conflict lists.
//
// Layout written: the 20-byte header, the state-row offset table, the
// production table, the rows in state order (a row that would cross a
// multiple of 65,536 bytes starts at that multiple instead, the gap zeroed),
// then the conflict-list blocks back to back. All words little-endian.
//
// The writer checks only what the format cannot hold (an operand or a count
// wider than 16 bits); whether targets and production numbers make sense is
// the loader's business, so tests can write malformed tables on purpose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "LexTableWriter.h"

enum class YaccActionKind { Error, Shift, Reduce, Accept, Conflict };

struct YaccAction {
  int32_t symbol = 0;  // terminal: token number, -1 = end of input
  YaccActionKind kind = YaccActionKind::Error;
  uint32_t operand = 0;  // shift: state; reduce: production; conflict: list index
  bool sync = false;     // error recovery may resume on this symbol
};

struct YaccGoto {
  int32_t symbol = 0;  // nonterminal n is YaccNonterminal(n)
  uint32_t state = 0;
};

struct YaccProduction {
  int32_t rhsLength = 0;
  int32_t lhs = 0;  // production 0 (the start production) stores 0
};

struct YaccRow {
  std::vector<YaccAction> actions;
  std::vector<YaccGoto> gotos;
  std::optional<uint32_t> errorTarget;  // the state error recovery enters with "error"
  bool allSync = false;                 // every action symbol is a sync token
  // Row flags are derived: 1 when an action carries a sync mark, 2 when there
  // is an error target, 4 for allSync. extraFlags is OR-ed in on top.
  uint32_t extraFlags = 0;
};

struct YaccTableDescription {
  std::vector<YaccProduction> productions;
  std::vector<YaccRow> rows;  // row i belongs to state i
  // Lookahead automata over token numbers (-1 the end of input), written as
  // expression-list blocks by LexTableWriter::WriteBlock. In an accepting
  // state the record's Token is the shift target, or with flag 0x100 the
  // production to reduce by.
  std::vector<LexListDesc> conflictLists;
};

constexpr int32_t YaccNonterminal(int32_t n) { return 0x4000 + n; }

class YaccTableWriter {
 public:
  static constexpr uint32_t kMagic = 0x4B535943;
  static constexpr uint32_t kSyncBit = 0x80000000u;
  static constexpr uint32_t kShiftBit = 0x40000000u;
  static constexpr uint32_t kReduceBit = 0x20000000u;
  static constexpr uint32_t kAcceptBit = 0x10000000u;
  static constexpr uint32_t kConflictBit = 0x08000000u;
  static constexpr uint32_t kRowSomeSync = 1;
  static constexpr uint32_t kRowErrorTransition = 2;
  static constexpr uint32_t kRowAllSync = 4;

  // The table's bytes. Throws std::invalid_argument for what the format
  // cannot hold.
  static std::vector<uint8_t> Write(const YaccTableDescription& table);

  // Writes Write(table) to path through a temporary file in the same folder
  // renamed into place (WriteFileReplacing). Throws std::runtime_error on a
  // file error.
  static void WriteFile(const YaccTableDescription& table, const std::filesystem::path& path);

  // The action word of one action entry.
  static uint32_t EncodeAction(const YaccAction& action);
  // The row flags word written for a row.
  static uint32_t RowFlags(const YaccRow& row);
};
