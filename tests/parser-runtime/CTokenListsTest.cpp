// Lists 1, 2 and 3 of the C token set (block comment, line comment, string
// body), written state by state, under a small list 0 that
// enters them the way the C list does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_helpers.h"

namespace {

using namespace KsLexFlag;
constexpr int32_t kMax = 65535;

LexListDesc BlockCommentList() {
  return {{
      {0, 0, 0x00, {{0, 9, 1}, {10, 10, 3}, {11, 41, 1}, {42, 42, 5}, {43, kMax, 1}, {-1, -1, 4}}},
      {145, 0, 0x50, {}},
      {147, 0, 0x58, {}},
      {146, 0, 0x50, {}},
      {-1, 0, 0x50, {}},
      {145, 0, 0x50, {{47, 47, 2}}},
  }};
}

LexListDesc LineCommentList() {
  return {{
      {0, 0, 0x00, {{0, 9, 1}, {10, 10, 3}, {11, kMax, 1}, {-1, -1, 2}}},
      {148, 0, 0x50, {}},
      {-1, 0, 0x50, {}},
      {149, 0, 0x58, {}},
  }};
}

LexListDesc StringBodyList() {
  return {{
      {150, 0, 0x10, {{0, 9, 2}, {11, 33, 2}, {34, 34, 4}, {35, 91, 2}, {92, 92, 1}, {93, kMax, 2}, {-1, -1, 3}}},
      {150, 0, 0x10, {{0, 9, 2}, {11, 91, 2}, {92, 92, 1}, {93, kMax, 2}}},
      {150, 0, 0x10, {{0, 9, 2}, {11, 33, 2}, {35, 91, 2}, {92, 92, 1}, {93, kMax, 2}}},
      {-1, 0, 0x50, {}},
      {151, 0, 0x18, {}},
  }};
}

// Just enough of list 0: start of input, white space, identifiers,
// "/" and "/*" and "//", and the opening double quote.
LexListDesc MiniCList0() {
  enum { S0, Pseudo, Ws, Ident, Slash, Block, Line, Quote };
  return {{
      {0, 0, 0x00, {{9, 10, Ws}, {32, 32, Ws}, {34, 34, Quote}, {47, 47, Slash}, {'a', 'z', Ident}, {-1, -1, Pseudo}}},
      {-1, 0, 0x50, {}},
      {51, 0, 0x50, {{9, 10, Ws}, {32, 32, Ws}}},
      {53, 0, 0x10, {{'a', 'z', Ident}}},
      {85, 0, 0x10, {{42, 42, Block}, {47, 47, Line}}},
      {63, 1, 0x70, {}},
      {64, 2, 0x70, {}},
      {65, 3, 0x30, {}},
  }};
}

class CTokenLists : public ::testing::Test {
 protected:
  std::unique_ptr<KsLexTable> table =
      LoadTable({MiniCList0(), BlockCommentList(), LineCommentList(), StringBodyList()});

  std::vector<Lexeme> Scan(const char* text, int limit = 20) {
    KsLexStringConsumer consumer(text);
    KsLex lex(&consumer, table.get());
    std::vector<Lexeme> out;
    while (KsLexemeRef l = lex.NextLexeme()) {
      out.push_back({l->Token, l->Text, l->Line, l->Offset});
      if (--limit == 0) break;
    }
    return out;
  }
};

TEST(CTokenListBlocks, WrittenBlocksHaveTheExpectedLayout) {
  struct Expect {
    LexListDesc list;
    uint32_t states, size, rowTable, firstRow;
  };
  const Expect cases[] = {
      {BlockCommentList(), 6, 388, 256, 280},
      {LineCommentList(), 4, 280, 200, 216},
      {StringBodyList(), 5, 460, 228, 248},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> block = LexTableWriter::WriteBlock(c.list);
    ASSERT_EQ(block.size(), c.size);
    EXPECT_EQ(Get32(block, 0), static_cast<uint32_t>(KsLexMagic));
    EXPECT_EQ(Get32(block, 4), c.size);
    EXPECT_EQ(Get32(block, 40), c.states);
    EXPECT_EQ(Get32(block, 44), c.size);
    EXPECT_EQ(Get32(block, 48), c.rowTable);
    EXPECT_EQ(Get32(block, 52), 88u);
    EXPECT_EQ(Get32(block, c.rowTable), c.firstRow);
    for (std::size_t reserved : {8u, 20u, 36u, 56u, 84u}) EXPECT_EQ(Get32(block, reserved), 0u);

    auto list = KsLexExpressionList::CreateFromMemory(block.data(), block.size(), "c.dfa");
    EXPECT_EQ(list->StateCount(), static_cast<int32_t>(c.states));
  }
}

TEST(CTokenListBlocks, CommentAndStringTransitions) {
  auto block = LexTableWriter::WriteBlock(BlockCommentList());
  auto comment = KsLexExpressionList::CreateFromMemory(block.data(), block.size(), "c.dfa");
  EXPECT_EQ(comment->NextState('*', 0), 5);
  EXPECT_EQ(comment->NextState('/', 5), 2);
  EXPECT_EQ(comment->NextState('x', 5), -1);
  EXPECT_EQ(comment->NextState('\n', 0), 3);
  EXPECT_EQ(comment->NextState(255, 0), 1);
  EXPECT_EQ(comment->NextState(-1, 0), 4);
  EXPECT_EQ(comment->StateRecord(2)->Flags, 0x58);

  block = LexTableWriter::WriteBlock(StringBodyList());
  auto body = KsLexExpressionList::CreateFromMemory(block.data(), block.size(), "c.dfa");
  EXPECT_EQ(body->NextState('"', 0), 4);
  EXPECT_EQ(body->NextState('"', 2), -1);  // an unescaped quote ends the body
  EXPECT_EQ(body->NextState('"', 1), 2);   // after a backslash it continues it
  EXPECT_EQ(body->NextState('\n', 0), -1);
  EXPECT_EQ(body->NextState('\n', 1), -1);
  EXPECT_EQ(body->StateRecord(0)->Flags, 0x10);  // the start state accepts
}

TEST_F(CTokenLists, BlockCommentIsPushedIgnoredAndPopped) {
  EXPECT_EQ(Scan("a/**/b"), (std::vector<Lexeme>{{53, "a", 1, 0}, {53, "b", 1, 5}}));
  EXPECT_EQ(Scan("a /* x * / *y\n**/ b"), (std::vector<Lexeme>{{53, "a", 1, 0}, {53, "b", 2, 5}}));
  EXPECT_EQ(Scan("a / b"), (std::vector<Lexeme>{{53, "a", 1, 0}, {85, "/", 1, 2}, {53, "b", 1, 4}}));
  // Unclosed: the text ends inside the comment, with no error.
  EXPECT_EQ(Scan("a /* b"), (std::vector<Lexeme>{{53, "a", 1, 0}}));
}

TEST_F(CTokenLists, LineCommentEndsAtItsLf) {
  EXPECT_EQ(Scan("a // b \"c /*\nd"), (std::vector<Lexeme>{{53, "a", 1, 0}, {53, "d", 2, 1}}));
  EXPECT_EQ(Scan("// only"), (std::vector<Lexeme>{}));
}

TEST_F(CTokenLists, StringBodyEndsAtItsClosingQuote) {
  EXPECT_EQ(Scan("\"a\\\"b\" x"),
            (std::vector<Lexeme>{{65, "\"", 1, 0}, {150, "a\\\"b", 1, 1}, {151, "\"", 1, 5}, {53, "x", 1, 7}}));
  // A backslash pair does not end the escape: the quote after it continues.
  EXPECT_EQ(Scan("\"\\\\\"\""), (std::vector<Lexeme>{{65, "\"", 1, 0}, {150, "\\\\\"", 1, 1}, {151, "\"", 1, 4}}));
  EXPECT_EQ(Scan("\"\""), (std::vector<Lexeme>{{65, "\"", 1, 0}, {151, "\"", 1, 1}}));
}

TEST_F(CTokenLists, LfAfterOpeningQuoteGivesEmptyBodyWithoutMoving) {
  KsLexStringConsumer consumer("\"\nx");
  KsLex lex(&consumer, table.get());
  EXPECT_EQ(lex.NextLexeme()->Token, 65);
  for (int i = 0; i < 2; ++i) {
    KsLexemeRef body = lex.NextLexeme();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->Token, 150);
    EXPECT_EQ(body->Length, 0);
    EXPECT_STREQ(body->Text, "");
    EXPECT_EQ(body->Line, 1);
    EXPECT_EQ(body->Offset, 1);
    EXPECT_EQ(consumer.StartLine, 1);
    EXPECT_EQ(consumer.StartOffset, 1);
  }
  // A caller that keeps asking is stopped at last, at that place.
  for (int i = 2; i < KsLex::MaxEmptyLexemes; ++i) EXPECT_EQ(lex.NextLexeme()->Length, 0);
  ExpectKsError([&] { lex.NextLexeme(); }, 9, "KsLex0105e: Invalid token, Line 1, Offset 1, ");
  // A body running to the end of a line stops before the LF.
  EXPECT_EQ(Scan("\"ab\ncd", 4),
            (std::vector<Lexeme>{{65, "\"", 1, 0}, {150, "ab", 1, 1}, {150, "", 1, 3}, {150, "", 1, 3}}));
}

// The same texts through the dense road (base consumer) and the row road
// (a derived consumer) give the same trace.
TEST_F(CTokenLists, DenseAndRowScansAgree) {
  const char* texts[] = {
      "a/**/b",   "a /* x * / *y\n**/ b", "a / b",      "a /* b", "a // b \"c /*\nd",
      "// only",  "\"a\\\"b\" x",         "\"\\\\\"\"", "\"\"",   "\"\nx",
      "\"ab\ncd", "/**/ /***/ /* ** */x", "a\x01b",
  };
  for (const char* text : texts) {
    const auto dense = ScanTrace<KsLexStringConsumer>(*table, text, 12, true);
    EXPECT_EQ(dense, ScanTrace<DerivedStringConsumer>(*table, text, 12, true)) << text;
    EXPECT_FALSE(dense.empty());
  }
}

}  // namespace
