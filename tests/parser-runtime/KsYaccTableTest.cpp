// The parser table: what the writer lays out, what the loader accepts and
// what it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "table_helpers.h"
#include "YaccTestHelpers.h"

namespace {

TEST(YaccTableWriter, LaysOutHeaderOffsetsProductionsAndRows) {
  YaccTableDescription t = expr::Grammar();
  t.rows[1].actions[0].sync = true;
  t.rows[3].errorTarget = 4;
  t.rows[3].allSync = true;
  const std::vector<uint8_t> b = YaccTableWriter::Write(t);

  EXPECT_EQ(Get32(b, 0), 0x4B535943u);
  EXPECT_EQ(Get32(b, 4), 3u);  // 3 productions, no conflict lists
  EXPECT_EQ(Get32(b, 8), 5u);
  const uint32_t productions = 20 + 5 * 4, firstRow = productions + 3 * 8;
  EXPECT_EQ(Get32(b, 16), productions);
  EXPECT_EQ(Get32(b, 12), firstRow);
  EXPECT_EQ(Get32(b, 20), firstRow);
  EXPECT_EQ(Get32(b, productions + 8), 3u);                  // E -> E + n: length 3
  EXPECT_EQ(Get32(b, productions + 12), uint32_t(expr::E));  // ... left-hand side
  // Row 0: flags 0, one goto, one action (shift n to 2), then the goto.
  EXPECT_EQ(Get32(b, firstRow), 0u);
  EXPECT_EQ(Get32(b, firstRow + 4), 1u);
  EXPECT_EQ(Get32(b, firstRow + 8), 1u);
  EXPECT_EQ(Get32(b, firstRow + 12), 0x40000002u);
  EXPECT_EQ(Get32(b, firstRow + 16), uint32_t(expr::N));
  EXPECT_EQ(Get32(b, firstRow + 20), 1u);
  EXPECT_EQ(Get32(b, firstRow + 24), uint32_t(expr::E));
  // Row 1: the sync-marked shift sets flag 1; row 3: flags 2 and 4 and the
  // error-transition entry after the actions.
  const uint32_t row1 = Get32(b, 24), row3 = Get32(b, 32), row4 = Get32(b, 36);
  EXPECT_EQ(Get32(b, row1), 1u);
  EXPECT_EQ(Get32(b, row1 + 12), 0xC0000003u);
  EXPECT_EQ(Get32(b, row1 + 20), 0x10000000u);
  EXPECT_EQ(Get32(b, row1 + 24), 0xFFFFFFFFu);
  EXPECT_EQ(Get32(b, row3), 6u);
  EXPECT_EQ(Get32(b, row3 + 20), 4u);
  EXPECT_EQ(row4, row3 + 12 + 2 * 8);
  EXPECT_EQ(b.size(), row4 + 12 + 2 * 8);

  YaccAction tooWide = Shift(1, 0x10000);
  t.rows[0].actions.push_back(tooWide);
  EXPECT_THROW(YaccTableWriter::Write(t), std::invalid_argument);
}

TEST(YaccTableWriter, WriteFileReplacesTheFileWhole) {
  const auto dir = std::filesystem::temp_directory_path() / "ks_yacc_writer_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto path = dir / "t.llr";
  { std::ofstream(path) << "old contents that are longer than nothing"; }
  YaccTableWriter::WriteFile(expr::Grammar(), path);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, YaccTableWriter::Write(expr::Grammar()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  EXPECT_THROW(YaccTableWriter::WriteFile(expr::Grammar(), dir / "missing" / "t.llr"), std::runtime_error);
  std::filesystem::remove_all(dir);
}

TEST(KsYaccTable, LoadsCountsRowsAndProductions) {
  auto table = LoadYacc(YaccTableWriter::Write(expr::Grammar()));
  EXPECT_EQ(table->ProductionCount(), 3u);
  EXPECT_EQ(table->ConflictListCount(), 0u);
  EXPECT_EQ(table->StateCount(), 5);
  EXPECT_EQ(table->Production(1).RhsLength, 3);
  EXPECT_EQ(table->Production(1).Lhs, expr::E);
  const KsYaccRow* row1 = table->Row(1);
  EXPECT_EQ(row1->ActionCount, 2);
  EXPECT_EQ(row1->GotoCount, 0);
  EXPECT_EQ(row1->Actions()[1].Symbol, -1);
  EXPECT_EQ(KsYaccTable::RowSize(row1), 12u + 16u);
  EXPECT_EQ(table->Row(0)->Gotos()[0].Symbol, expr::E);
}

// A row with flag 2 is one entry longer than its counts say; the rows after
// it and the conflict lists must still be found.
TEST(KsYaccTable, ErrorTransitionRowsAndTwoConflictListsLoad) {
  YaccTableDescription t = lr3::Grammar();
  t.rows[3].errorTarget = 9;
  LexListDesc second{{{0, 0, 0, {{lr3::B, lr3::C, 1}}}, {3, 0, KsLexFlag::Accept | KsLexFlag::Reduce, {}}}};
  t.conflictLists.push_back(second);
  auto table = LoadYacc(YaccTableWriter::Write(t));
  EXPECT_EQ(table->RowOffset(4), table->RowOffset(3) + 12 + 2 * 8);
  EXPECT_EQ(table->Row(3)->ErrorTransition()->Word & 0xFFFF, 9u);
  EXPECT_EQ(table->Row(4)->Actions()[0].Symbol, lr3::B);
  ASSERT_EQ(table->ConflictListCount(), 2u);
  EXPECT_EQ(table->ConflictList(0)->StateCount(), 5);
  EXPECT_EQ(table->ConflictList(0)->StateRecord(4)->Token, 4);
  EXPECT_EQ(table->ConflictList(1)->StateCount(), 2);
  EXPECT_EQ(table->ConflictList(1)->NextState(lr3::C, 0), 1);
  EXPECT_EQ(table->ConflictList(1)->StateRecord(1)->Flags, KsLexFlag::Accept | KsLexFlag::Reduce);
}

// Productions and states such that header + offset table + production table
// take exactly `fixedPart` bytes; two small rows that parse nothing.
std::vector<uint8_t> TableWithFixedPart(uint32_t productions, uint32_t states) {
  YaccTableDescription t;
  t.productions.assign(productions, YaccProduction{1, YaccNonterminal(1)});
  t.rows.resize(states);
  t.rows[0].actions = {AcceptOn(-1)};
  return YaccTableWriter::Write(t);
}

TEST(KsYaccTable, FixedPartUpTo65532BytesLoadsAndAbove65535IsTooBig) {
  // 8,188 productions: 20 + 65,504 bytes; two states make 65,532, three 65,536.
  auto table = LoadYacc(TableWithFixedPart(8188, 2));
  EXPECT_EQ(table->ProductionCount(), 8188u);
  EXPECT_GT(table->BlockSize(), 65535u);  // and so the block's large road
  ExpectKsCode([] { LoadYacc(TableWithFixedPart(8188, 3)); }, ksErrYaccTableTooBig, "KsYacc0112e: Table too big");

  // A state count that would wrap a 32-bit sum is still too big.
  std::vector<uint8_t> b = YaccTableWriter::Write(expr::Grammar());
  Set32(b, 8, 0x40000001u);
  ExpectKsCode([&] { LoadYacc(b); }, ksErrYaccTableTooBig);
}

TEST(KsYaccTable, RowThatWouldCross64KiBStartsThereAndParses) {
  // Expression grammar with state 4 (E -> E + n .) moved behind one large
  // padding state; the padding is sized so that it ends 12 or 16 bytes short
  // of 65,536 and the 28-byte row after it would cross.
  auto build = [](int32_t padEntries) {
    YaccTableDescription t = expr::Grammar();
    YaccRow last = t.rows[4];
    t.rows[4] = YaccRow{};
    for (int32_t i = 0; i < padEntries; ++i) t.rows[4].actions.push_back({1000 + i, YaccActionKind::Error, 0, false});
    t.rows.push_back(last);
    t.rows[3].actions = {Shift(expr::N, 5)};
    return t;
  };
  const auto probe = LoadYacc(YaccTableWriter::Write(build(0)));
  const std::size_t padStart = probe->RowOffset(4);
  std::size_t padEnd = 65524;
  if ((padEnd - padStart - 12) % 8 != 0) padEnd -= 4;
  const std::vector<uint8_t> bytes = YaccTableWriter::Write(build(static_cast<int32_t>((padEnd - padStart - 12) / 8)));
  auto table = LoadYacc(bytes);
  EXPECT_EQ(table->RowOffset(4) + KsYaccTable::RowSize(table->Row(4)), padEnd);
  EXPECT_EQ(table->RowOffset(5), 65536u);
  for (std::size_t i = padEnd; i < 65536; ++i) EXPECT_EQ(bytes[i], 0) << i;

  RecordingParser p(table.get(), {{"n", expr::N}, {"+", expr::Plus}, {"n", expr::N}});
  EXPECT_FALSE(p.Parse());
  EXPECT_EQ(p.ResultElement()->Text, "((n)+n)");
}

TEST(KsYaccTable, WrongMagicIsRefusedWithTheTableName) {
  std::vector<uint8_t> b = YaccTableWriter::Write(expr::Grammar());
  b[3] = 'X';
  ExpectKsCode([&] { LoadYacc(b, "dir/c.llr"); }, ksErrYaccTableRead, "KsYacc0111e: Error reading table, dir/c.llr");
  const std::vector<uint8_t> tiny = {0x43, 0x59};
  ExpectKsCode([&] { LoadYacc(tiny); }, ksErrYaccTableRead);
  ExpectKsCode([&] { LoadYacc({}); }, ksErrYaccTableRead);
}

// Tables that would make the parser read outside the block or follow a
// number to nowhere, each refused with code 13 (nothing left allocated: the
// sanitizer build checks that).
TEST(KsYaccTable, MalformedTablesAreRefused) {
  const std::vector<uint8_t> good = YaccTableWriter::Write(expr::Grammar());
  const uint32_t productions = Get32(good, 16);
  const uint32_t row0 = Get32(good, 20), row1 = Get32(good, 24), row2 = Get32(good, 28), row4 = Get32(good, 36);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"header cut short", [](auto& b) { b.resize(16); }},
      {"no states", [](auto& b) { Set32(b, 8, 0); }},
      {"offset table past the end", [](auto& b) { b.resize(30); }},
      {"production table past the end", [&](auto& b) { Set32(b, 16, static_cast<uint32_t>(b.size()) - 8); }},
      {"production table misaligned", [&](auto& b) { Set32(b, 16, productions + 2); }},
      {"negative right-hand side", [&](auto& b) { Set32(b, productions + 8, 0xFFFFFFFFu); }},
      {"row past the end", [&](auto& b) { Set32(b, 24, static_cast<uint32_t>(b.size())); }},
      {"row misaligned", [&](auto& b) { Set32(b, 24, row1 + 2); }},
      {"last row cut short", [](auto& b) { b.resize(b.size() - 4); }},
      {"action count beyond the block", [&](auto& b) { Set32(b, row4 + 8, 0x10000000u); }},
      {"negative goto count", [&](auto& b) { Set32(b, row0 + 4, 0xFFFFFFFFu); }},
      {"shift to a missing state", [&](auto& b) { Set32(b, row0 + 12, 0x40000005u); }},
      {"goto to a missing state", [&](auto& b) { Set32(b, row0 + 20, 7); }},
      {"reduce by a missing production", [&](auto& b) { Set32(b, row2 + 12, 0x20000003u); }},
      {"conflict list that does not exist", [&](auto& b) { Set32(b, row2 + 12, 0x08000000u); }},
      {"error transition to a missing state",
       [&](auto& b) {
         Set32(b, row4, 2);  // the entry after row 4's actions is the block's end
         b.resize(b.size() + 8, 0);
         Set32(b, b.size() - 8, 9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    c.spoil(b);
    ExpectKsCode([&] { LoadYacc(b); }, ksErrYaccTableRead, "KsYacc0111e: Error reading table, t.llr");
  }
}

TEST(KsYaccTable, MalformedConflictListsAreRefusedWithCode4) {
  const std::vector<uint8_t> good = YaccTableWriter::Write(lr3::Grammar());
  const std::size_t list = good.size() - LexTableWriter::WriteBlock(lr3::Decider()).size();
  ASSERT_EQ(Get32(good, list), 0x4B534C58u);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"bad magic", [&](auto& b) { b[list] = 0; }},
      {"block longer than the table", [&](auto& b) { Set32(b, list + 4, Get32(b, list + 4) + 4); }},
      {"second list missing", [&](auto& b) { Set32(b, 4, Get32(b, 4) + (1u << 16)); }},
      {"reduce by a missing production", [&](auto& b) { Set32(b, list + Get32(b, list + 52) + 3 * 28, 4); }},
      {"shift to a missing state", [&](auto& b) { Set32(b, list + Get32(b, list + 52) + 4 * 28, 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    c.spoil(b);
    ExpectKsCode([&] { LoadYacc(b, "c.llr"); }, ksErrInvalidTable, "KsLex0104e: Invalid table, c.llr");
  }
}

TEST(KsYaccTable, LoadsTheEmbeddedBlockLlr) {
  // No block yet: the resource layer's failure, not a coded one.
  EXPECT_THROW(KsYaccTable("c.llr"), std::runtime_error);
  static const std::vector<uint8_t> bytes = YaccTableWriter::Write(expr::Grammar());
  KsRegisterResource("llr", bytes.data(), bytes.size());
  KsYaccTable table("c.llr");
  EXPECT_EQ(table.StateCount(), 5);
  EXPECT_EQ(table.Production(2).Lhs, expr::E);
}

// 16,000 states on one row of 200,000 actions: checking and indexing the
// row once per state took about six seconds; once per row it is instant
// (the bound is generous).
TEST(KsYaccTable, SharedLongRowLoadsInLinearTime) {
  constexpr uint32_t states = 16000, actions = 200000, productions = 2;
  const uint32_t productionTable = 20 + 4 * states, row = productionTable + 8 * productions;
  std::vector<uint8_t> b(row + 12 + 8 * actions);
  Set32(b, 0, YaccTableWriter::kMagic);
  Set32(b, 4, productions);
  Set32(b, 8, states);
  Set32(b, 12, row);
  Set32(b, 16, productionTable);
  for (uint32_t s = 0; s < states; ++s) Set32(b, 20 + 4 * s, row);
  Set32(b, productionTable, 1);
  Set32(b, productionTable + 8, 1);
  Set32(b, productionTable + 12, static_cast<uint32_t>(YaccNonterminal(1)));
  Set32(b, row + 8, actions);
  for (uint32_t k = 0; k < actions; ++k) {
    Set32(b, row + 12 + 8 * k, YaccTableWriter::kShiftBit | (k % states));
    Set32(b, row + 16 + 8 * k, k);
  }
  const auto start = std::chrono::steady_clock::now();
  auto table = LoadYacc(b);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_EQ(table->StateCount(), int32_t(states));
  EXPECT_EQ(table->ActionWord(123, 7), YaccTableWriter::kShiftBit | 7);
  EXPECT_EQ(table->ActionWord(15999, 199999), YaccTableWriter::kShiftBit | (199999 % states));
  EXPECT_EQ(table->ActionWord(5, int32_t(actions)), 0u);
}

}  // namespace
