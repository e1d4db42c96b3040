/*
 * Checks that well-formed scanner tables load and answer lookups by their ranges, and that damaged
 * ones are refused with a fixed code and message. Tables come from LexTableWriter or are put
 * together by hand, then patched one 32-bit word at a time, loaded, and compared through lookups,
 * scan traces or the error raised. The patches use fixed byte offsets, so the constants here must
 * follow any change in the block layout. The closing tests cover lists made from a memory buffer
 * and the block allocator's size limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "table_helpers.h"

namespace {

using namespace KsLexFlag;

// List A: digits, a..f and x from state 0, and the start-of-input range
// stored first in its row (it may stand anywhere).
LexListDesc ListA() {
  // State 0 sends the start-of-input symbol -1 to the ignored state 1, digits and x to state 2,
  // and a to f to state 3. State 2 loops on digits, so "12" and "x12" both end there with token
  // 10; state 3 has no way out and accepts one letter as token 11.
  return {{
      {0, 0, 0, {{-1, -1, 1}, {'0', '9', 2}, {'a', 'f', 3}, {'x', 'x', 2}}},
      {-1, 0, Accept | Ignore, {}},
      {10, 0, Accept, {{'0', '9', 2}}},
      {11, 0, Accept, {}},
  }};
}
// One state with an empty row, the least a list can hold, since a state count of zero is refused
// below.
LexListDesc ListB() { return {{{0, 0, 0, {}}}}; }

// Layout of list A's block as the writer lays it out.
constexpr std::size_t kBlockA = KsLexTableHeaderSize;  // first block in the table
// Byte offsets inside the block: 88 bytes of header, four 28-byte state records up to 200, four
// 4-byte row offsets up to 216, then state 0's row. A row is a count followed by 12-byte entries
// of low symbol, high symbol and next state. Another state in ListA would move the last two
// offsets.
constexpr std::size_t kRecords = 88, kRowTable = 88 + 4 * 28, kRow0 = kRowTable + 4 * 4;

TEST(KsLexTable, LoadsListsAndFindsTransitions) {
  auto table = LoadTable({ListA(), ListB()});
  ASSERT_EQ(table->ListCount(), 2);
  const KsLexExpressionList* a = table->ExpressionList(0);
  EXPECT_EQ(a->StateCount(), 4);
  EXPECT_EQ(table->ExpressionList(1)->StateCount(), 1);

  struct Step {
    int32_t symbol, state, next;
  };
  // The probes take the ends of ranges and symbols just outside them: f still reaches state 3,
  // while g gives -1, the answer for no transition. The start-of-input entry belongs to state 0
  // alone, hence -1 finds nothing from states 1 and 2.
  const Step steps[] = {
      {-1, 0, 1},   {'0', 0, 2},  {'9', 0, 2},  {'a', 0, 3}, {'f', 0, 3}, {'g', 0, -1}, {'x', 0, 2},
      {'y', 0, -1}, {' ', 0, -1}, {255, 0, -1}, {-1, 2, -1}, {'5', 2, 2}, {'a', 3, -1}, {-1, 1, -1},
  };
  for (const auto& s : steps) EXPECT_EQ(a->NextState(s.symbol, s.state), s.next) << s.symbol << " from " << s.state;

  const KsLexStateRecord* r = a->StateRecord(2);
  EXPECT_EQ(r->Token, 10);
  EXPECT_EQ(r->Flags, Accept);
  EXPECT_EQ(a->StateRecord(1)->Token, -1);
  EXPECT_EQ(a->StateRecord(1)->Flags, Accept | Ignore);
}

TEST(KsLexTable, ListIndexOutOfRangeIsCode6) {
  auto table = LoadTable({ListA(), ListB()});
  // Two lists make 0 and 1 the valid indexes, so -1 and 2 are the nearest wrong values on either
  // side.
  ExpectKsError([&] { table->ExpressionList(-1); }, 6, "KsLex0106e: Invalid expression list index, -1");
  ExpectKsError([&] { table->ExpressionList(2); }, 6, "KsLex0106e: Invalid expression list index, 2");
}

TEST(KsLexTable, TableWithoutListsLoadsButNoScannerRunsOverIt) {
  for (uint32_t count : {0u, 0x80000000u}) {  // zero and negative counts load no lists
    std::vector<uint8_t> bytes = LexTableWriter::WriteTable({});
    Set32(bytes, 0, count);
    auto table = LoadTableBytes(bytes);
    EXPECT_EQ(table->ListCount(), 0);
    KsLexStringConsumer consumer("a");
    // Loading succeeds without lists; the failure comes when the KsLex constructor asks for list
    // 0.
    ExpectKsError([&] { KsLex lex(&consumer, table.get()); }, 6, "KsLex0106e: Invalid expression list index, 0");
  }
}

TEST(KsLexTable, MalformedTablesAreRefusedWithCode4) {
  const std::vector<uint8_t> good = LexTableWriter::WriteTable({ListA(), ListB()});
  const uint32_t sizeA = Get32(good, kBlockA + 4);
  // The unspoiled table has to load, or the refusals below would prove nothing about the one
  // change each case makes.
  ASSERT_NE(LoadTableBytes(good), nullptr);

  struct BadCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // A row table at sizeA - 8 has room for two of its four offsets, and records at sizeA - 28 for
  // one of four. Seven entries in row 0 would end at 216 + 4 + 84 = 304, past the block. A count
  // of 0x7FFFFFFF times 12 is 0xFFFFFFF4 in 32 bits, so a bounds check at that width would see a
  // length of -12. Next state 4 is one past the last state, 3.
  const BadCase cases[] = {
      {"table magic", [](auto& b) { Set32(b, 4, KsLexMagic + 1); }},
      {"header cut short", [](auto& b) { b.resize(20); }},
      {"last block truncated", [](auto& b) { b.resize(b.size() - 1); }},
      {"more lists than blocks", [](auto& b) { Set32(b, 0, 3); }},
      {"block magic", [](auto& b) { Set32(b, kBlockA, 0); }},
      {"block size below its header", [](auto& b) { Set32(b, kBlockA + 4, 80); }},
      {"block size past the end", [](auto& b) { Set32(b, kBlockA + 4, 0xFFFFFFF0u); }},
      {"no states", [](auto& b) { Set32(b, kBlockA + 40, 0); }},
      {"negative state count", [](auto& b) { Set32(b, kBlockA + 40, 0x80000000u); }},
      {"records past the end", [](auto& b) { Set32(b, kBlockA + 40, 0x7FFFFFFF); }},
      {"row table past the end", [=](auto& b) { Set32(b, kBlockA + 48, sizeA - 8); }},
      {"record table past the end", [=](auto& b) { Set32(b, kBlockA + 52, sizeA - 28); }},
      {"record table misaligned", [](auto& b) { Set32(b, kBlockA + 52, kRecords + 1); }},
      {"row offset past the end", [=](auto& b) { Set32(b, kBlockA + kRowTable + 8, sizeA); }},
      {"row offset misaligned", [](auto& b) { Set32(b, kBlockA + kRowTable, kRow0 + 2); }},
      {"row entries past the end", [](auto& b) { Set32(b, kBlockA + kRow0, 7); }},
      {"row count wraps", [](auto& b) { Set32(b, kBlockA + kRow0, 0x7FFFFFFF); }},
      {"negative row count", [](auto& b) { Set32(b, kBlockA + kRow0, 0xFFFFFFFFu); }},
      {"next state past the list", [](auto& b) { Set32(b, kBlockA + kRow0 + 4 + 8, 4); }},
      {"negative next state", [](auto& b) { Set32(b, kBlockA + kRow0 + 4 + 12 + 8, 0xFFFFFFFFu); }},
      {"start state ignores", [](auto& b) { Set32(b, kBlockA + kRecords + 8, Ignore); }},
      {"start state ends at context", [](auto& b) { Set32(b, kBlockA + kRecords + 8, EndAtContext | Accept); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    SCOPED_TRACE(c.what);
    ExpectKsError([&] { LoadTableBytes(bytes, "c.dfa"); }, 4, "KsLex0104e: Invalid table, c.dfa");
  }
}

// A state that ends its lexeme at the context mark, reached over characters
// with no context state on the way, ends the lexeme at its own start: an
// ignored one would be found again and again without end, a delivered one
// would be empty every time. Reached after a context state, or only over the
// start-of-input pseudo character (read once), it is sound.
TEST(KsLexTable, ContextEndingWithoutAContextStateIsRefused) {
  struct Case {
    const char* what;
    LexListDesc list;
    bool loads;
  };
  // The case at index 3 is used again after the loop, so a new case must not be put in front of
  // it.
  const Case cases[] = {
      {"ignored, right after the start",
       {{{0, 0, 0, {{'a', 'a', 1}}}, {0, 0, Accept | Ignore | EndAtContext, {}}}},
       false},
      {"delivered, two characters on",
       {{{0, 0, 0, {{'a', 'a', 1}}}, {0, 0, 0, {{'b', 'b', 2}}}, {7, 0, Accept | EndAtContext, {}}}},
       false},
      {"through a state that loops back to the start",
       {{{0, 0, 0, {{'a', 'a', 1}}},
         {0, 0, 0, {{'a', 'a', 0}, {'b', 'b', 2}}},
         {7, 0, Accept | Ignore | EndAtContext, {}}}},
       false},
      {"after a context state",
       {{{0, 0, 0, {{-1, -1, 3}, {'a', 'a', 1}}},
         {0, 0, Context, {{'b', 'b', 2}}},
         {7, 0, Accept | EndAtContext, {}},
         {-1, 0, Accept | Ignore, {}}}},
       true},
      {"entering it sets the mark itself",
       {{{0, 0, 0, {{'a', 'a', 1}}}, {0, 0, Accept | Ignore | EndAtContext | Context, {}}}},
       true},
      {"only over the start-of-input character",
       {{{0, 0, 0, {{-1, -1, 1}}}, {-1, 0, Accept | Ignore | EndAtContext, {}}}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = LexTableWriter::WriteTable({c.list});
    if (c.loads)
      EXPECT_EQ(LoadTableBytes(bytes)->ListCount(), 1);
    else
      ExpectKsError([&] { LoadTableBytes(bytes, "c.dfa"); }, 4, "KsLex0104e: Invalid table, c.dfa");
  }
  // The sound one with a context state scans "ab" as "a", then fails at "b".
  auto table = LoadTable({cases[3].list});
  // The characters a and b lead to state 2, but the lexeme ends at the mark set on entering state
  // 1, so token 7 gets only "a". The b is then read again from state 0, which has no transition
  // for it.
  EXPECT_EQ(ScanTrace<KsLexStringConsumer>(*table, "ab"),
            (std::vector<std::string>{"7 'a' 1,0 @1,1", "error KsLex0105e: Invalid token, Line 1, Offset 1, b @1,2",
                                      "end @1,2"}));
}

// 4,096 states that all share one row of 20,000 entries, nearly all of them
// start-of-input entries that a character passes over: checking and
// indexing the row once per state took about ten seconds; once per row it
// is instant (the bound is generous).
TEST(KsLexTable, SharedLongRowLoadsInLinearTime) {
  // Work done per state would visit 4,096 * 20,000 = 81,920,000 entries, against 20,000 when the
  // shared row is handled once.
  constexpr uint32_t states = 4096, entries = 20000;
  const uint32_t records = 88, rowTable = records + states * 28, row = rowTable + states * 4;
  std::vector<uint8_t> block(row + 4 + entries * 12);
  Set32(block, 0, KsLexMagic);
  Set32(block, 4, static_cast<uint32_t>(block.size()));
  Set32(block, 40, states);
  Set32(block, 44, static_cast<uint32_t>(block.size()));
  Set32(block, 48, rowTable);
  Set32(block, 52, records);
  Set32(block, records + 28 + 0, 5);  // state 1 accepts token 5
  Set32(block, records + 28 + 8, Accept);
  for (uint32_t s = 0; s < states; ++s) Set32(block, rowTable + 4 * s, row);
  Set32(block, row, entries);
  // All but the last entry match only -1, and they disagree about the next state. The first, e =
  // 0, leads to state 0, which is the answer expected for -1 below. The modulo keeps next states
  // within 0 to 4095, as a larger one would be refused.
  for (uint32_t e = 0; e + 1 < entries; ++e) {
    Set32(block, row + 4 + 12 * e, 0xFFFFFFFFu);
    Set32(block, row + 8 + 12 * e, 0xFFFFFFFFu);
    Set32(block, row + 12 + 12 * e, e % states);
  }
  const uint32_t last = row + 4 + 12 * (entries - 1);
  Set32(block, last, 'a');
  Set32(block, last + 4, 'z');
  Set32(block, last + 8, 1);
  // An empty table supplies just the header; its list count is raised to 1 and the hand-made block
  // follows it.
  std::vector<uint8_t> bytes = LexTableWriter::WriteTable({});
  Set32(bytes, 0, 1);
  bytes.insert(bytes.end(), block.begin(), block.end());

  const auto start = std::chrono::steady_clock::now();
  auto table = LoadTableBytes(bytes);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_EQ(table->ExpressionList(0)->NextState('q', 77), 1);
  EXPECT_EQ(table->ExpressionList(0)->NextState(-1, 77), 0);
  EXPECT_EQ(ScanTrace<KsLexStringConsumer>(*table, "abc").front(), "5 'abc' 1,1 @1,3");
}

TEST(KsLexTable, MissingResourceIsCode0) {
  // This program embeds no "DFA" block.
  ExpectKsError([] { KsLexTable table("/usr/lib/kestrom/c.dfa"); }, 0,
                "KsLex0101e: Error opening file, /usr/lib/kestrom/c.dfa");
}

TEST(KsLexExpressionList, CreateFromMemoryCopiesOneBlockAndChecksIt) {
  std::vector<uint8_t> buf = LexTableWriter::WriteBlock(ListA());
  const std::size_t sizeA = buf.size();
  const std::vector<uint8_t> b = LexTableWriter::WriteBlock(ListB());
  buf.insert(buf.end(), b.begin(), b.end());
  buf.insert(buf.end(), {1, 2, 3});

  // The first call gets the whole buffer, with the second block and three stray bytes behind it,
  // yet takes only the length its own header states.
  auto first = KsLexExpressionList::CreateFromMemory(buf.data(), buf.size(), "c.llr");
  ASSERT_EQ(first->BlockSize(), sizeA);
  auto second = KsLexExpressionList::CreateFromMemory(buf.data() + sizeA, buf.size() - sizeA, "c.llr");
  EXPECT_EQ(first->StateCount(), 4);
  EXPECT_EQ(second->StateCount(), 1);
  EXPECT_EQ(second->BlockSize(), b.size());

  // The list keeps its own copy of the block.
  std::fill(buf.begin(), buf.end(), 0xEE);
  EXPECT_EQ(first->NextState('c', 0), 3);

  const std::vector<uint8_t> block = LexTableWriter::WriteBlock(ListA());
  std::vector<uint8_t> badMagic = block;
  Set32(badMagic, 0, 0x4B535943);
  ExpectKsError([&] { KsLexExpressionList::CreateFromMemory(badMagic.data(), badMagic.size(), "c.llr"); }, 4,
                "KsLex0104e: Invalid table, c.llr");
  // This buffer is four bytes shorter than the size in the block's header; the next, of 40 bytes,
  // cannot even hold the 88-byte header.
  ExpectKsError([&] { KsLexExpressionList::CreateFromMemory(block.data(), block.size() - 4, "c.llr"); }, 4,
                "KsLex0104e: Invalid table, c.llr");
  ExpectKsError([&] { KsLexExpressionList::CreateFromMemory(block.data(), 40, "c.llr"); }, 4,
                "KsLex0104e: Invalid table, c.llr");
  EXPECT_TRUE(KsLexExpressionList().Empty());
}

TEST(KsAllocBlock, HeapUpTo65535BytesHandleAbove) {
  int sentinel = 0;
  void* handle = &sentinel;
  // Up to 65535 bytes the handle argument is not touched, so the sentinel must survive; one byte
  // more sets it. Freeing passes back the same size and handle that went with the allocation.
  void* small = KsAllocBlock(65535, handle);
  EXPECT_EQ(handle, &sentinel);  // left alone
  std::memset(small, 0xAB, 65535);
  KsFreeBlock(small, 65535, handle);

  handle = nullptr;
  void* large = KsAllocBlock(65536, handle);
  EXPECT_NE(handle, nullptr);
  std::memset(large, 0xCD, 65536);
  KsFreeBlock(large, 65536, handle);
}

TEST(KsAllocBlock, LargeBlockThatCannotBeHadIsCode2) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer stops the program on an impossible allocation instead of failing it";
#else
  void* handle = nullptr;
  ExpectKsError([&] { KsAllocBlock(SIZE_MAX / 2, handle); }, 2, "KsLex1000e: Out of memory");
  EXPECT_EQ(handle, nullptr);
#endif
}

}  // namespace
