// The scanner table loads from the embedded block named "DFA", found by any
// case of the name; the name given to the loader appears only in messages.
#include <gtest/gtest.h>

#include "table_helpers.h"

namespace {

using namespace KsLexFlag;

TEST(KsLexTableResource, LoadsFromBlockNamedDfa) {
  static const std::vector<uint8_t> bytes = LexTableWriter::WriteTable({
      {{{0, 0, 0, {{'a', 'z', 1}, {-1, -1, 2}}}, {7, 0, Accept, {{'a', 'z', 1}}}, {-1, 0, Accept | Ignore, {}}}},
  });
  KsRegisterResource("dfa", bytes.data(), bytes.size());

  KsLexTable table("/nowhere/c.dfa");
  ASSERT_EQ(table.ListCount(), 1);
  KsLexStringConsumer consumer("word");
  KsLex lex(&consumer, &table);
  KsLexemeRef l = lex.NextLexeme();
  ASSERT_TRUE(l);
  EXPECT_STREQ(l->Text, "word");
  EXPECT_EQ(l->Token, 7);
  EXPECT_FALSE(lex.NextLexeme());
}

}  // namespace
