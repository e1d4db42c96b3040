/*
 * Checks the bytes LexTableWriter produces, the scanner descriptions it must refuse, and what
 * WriteFileReplacing leaves on disk. The layout test compares a whole table with blocks written
 * separately, so it pins the framing and a few fields rather than everything inside a block. The
 * file test works in a directory of its own and removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "table_helpers.h"

namespace {

using namespace KsLexFlag;

TEST(LexTableWriter, TableIsHeaderThenBlocksInListOrder) {
  const LexListDesc a{{{0, 0, 0, {{'a', 'a', 1}}}, {5, 0, Accept, {}}}};
  const LexListDesc b{{{0, 0, 0, {}}}};
  const std::vector<uint8_t> table = LexTableWriter::WriteTable({a, b});
  const std::vector<uint8_t> blockA = LexTableWriter::WriteBlock(a);
  const std::vector<uint8_t> blockB = LexTableWriter::WriteBlock(b);
  // The header takes 36 bytes: the list count at 0, the magic at 4 and seven zero words from 8 to
  // 35.
  ASSERT_EQ(table.size(), 36 + blockA.size() + blockB.size());
  EXPECT_EQ(Get32(table, 0), 2u);
  EXPECT_EQ(Get32(table, 4), static_cast<uint32_t>(KsLexMagic));
  for (std::size_t at = 8; at < 36; at += 4) EXPECT_EQ(Get32(table, at), 0u);
  EXPECT_TRUE(std::equal(blockA.begin(), blockA.end(), table.begin() + 36));
  EXPECT_TRUE(std::equal(blockB.begin(), blockB.end(), table.begin() + 36 + blockA.size()));
  // Records hold token, list index and flags.
  EXPECT_EQ(Get32(blockA, 88 + 28 + 0), 5u);
  // Records start at byte 88 of a block and are 28 bytes long, so state 1 begins at 116 and its
  // flags sit at 124.
  EXPECT_EQ(Get32(blockA, 88 + 28 + 8), static_cast<uint32_t>(Accept));
}

TEST(LexTableWriter, RefusesDescriptionsTheScannerCannotRun) {
  struct Bad {
    const char* what;
    std::vector<LexListDesc> lists;
  };
  // Range bounds are inclusive, so a-c and c-d overlap on c. With a single state, 0 is the only
  // valid next state, which makes 1 as wrong as -1.
  const Bad cases[] = {
      {"no states", {LexListDesc{}}},
      {"next state outside", {{{{0, 0, 0, {{'a', 'a', 1}}}}}}},
      {"negative next state", {{{{0, 0, 0, {{'a', 'a', -1}}}}}}},
      {"inverted range", {{{{0, 0, 0, {{'b', 'a', 0}}}}}}},
      {"overlapping ranges", {{{{0, 0, 0, {{'a', 'c', 0}, {'c', 'd', 0}}}}}}},
      {"descending ranges", {{{{0, 0, 0, {{'x', 'x', 0}, {'a', 'a', 0}}}}}}},
      {"half a start-of-input range", {{{{0, 0, 0, {{-1, 5, 0}}}}}}},
      {"start state ignores", {{{{51, 0, Accept | Ignore, {}}}}}},
      {"start state ends at context", {{{{1, 0, Accept | EndAtContext, {}}}}}},
      {"push of a missing list", {{{{0, 0, 0, {{'a', 'a', 1}}}, {1, 2, Accept | Push, {}}}}}},
  };
  for (const auto& c : cases) EXPECT_THROW(LexTableWriter::WriteTable(c.lists), LexTableWriteError) << c.what;
  // The -1 range may stand anywhere in a row.
  EXPECT_NO_THROW(
      LexTableWriter::WriteTable({{{{0, 0, 0, {{'a', 'a', 1}, {-1, -1, 1}, {'b', 'b', 1}}}, {1, 0, Accept, {}}}}}));
}

TEST(WriteFileReplacing, ReplacesWholeFileAndLeavesNoTemporary) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "ks_writer_test";
  // Leftovers of an aborted run would upset the count of directory entries below.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "c.dfa";
  {
    std::ofstream old(file, std::ios::binary);
    old << "an older and much longer content";
  }
  // Four bytes against 32 old ones: a write that did not truncate would leave a tail and fail the
  // comparison.
  const std::vector<uint8_t> bytes = {0, 1, 2, 0xFF};
  WriteFileReplacing(file, bytes);
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, bytes);
  // One entry means that only c.dfa remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A missing parent directory must be an error and must not be created on the way.
  EXPECT_THROW(WriteFileReplacing(dir / "missing" / "c.dfa", bytes), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace
