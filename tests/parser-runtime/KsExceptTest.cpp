/*
 * Pins the exact code and message text that KsException carries for each way of building one: from
 * fixed text, or from a format filled with a string, a number or a lexeme. A table of factories
 * runs through the codes first. The later tests then cover odd arguments, the lexeme length and
 * the cut at 255 characters. Expected codes and texts are written out as literals, so a changed
 * constant or format shows up as a failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KsExcept.h"

namespace {

// One row of the table: make builds the exception only when the loop calls it, and the other two
// fields are what it must then report.
struct CodeCase {
  std::function<KsException()> make;
  int code;
  const char* message;
};

// Every code of the runtime with its exact message, built the way the
// raising site builds it.
TEST(KsException, EveryCodeAndMessage) {
  // The codes are plain numbers on purpose: comparing with the ksErr names would still pass if a
  // constant changed its value. Numbers 1, 3 and 12 have no row.
  const CodeCase cases[] = {
      {[] { return KsException::CreateFmtStr(ksErrOpenTable, KsMsg::OpenTable, "/opt/ks/c.dfa"); }, 0,
       "KsLex0101e: Error opening file, /opt/ks/c.dfa"},
      {[] { return KsException(ksErrOutOfMemory, KsMsg::OutOfMemory); }, 2, "KsLex1000e: Out of memory"},
      {[] { return KsException::CreateFmtStr(ksErrInvalidTable, KsMsg::InvalidTable, "c.dfa"); }, 4,
       "KsLex0104e: Invalid table, c.dfa"},
      {[] { return KsException(ksErrMissingLexParts, KsMsg::MissingLexParts); }, 5,
       "KsLex0107e: Table or consumer missing, required"},
      {[] { return KsException::CreateFmtLong(ksErrListIndex, KsMsg::ListIndex, -1); }, 6,
       "KsLex0106e: Invalid expression list index, -1"},
      {[] { return KsException(ksErrNoTop, KsMsg::NoTop); }, 7, "KsLifo0002e: No top, stack empty"},
      {[] { return KsException(ksErrPopEmpty, KsMsg::PopEmpty); }, 8, "KsLifo0004e: Cannot pop empty stack"},
      {[] { return KsException::CreateFmtLexeme(ksErrInvalidToken, KsMsg::InvalidToken, 1, 2, "$", 1); }, 9,
       "KsLex0105e: Invalid token, Line 1, Offset 2, $"},
      {[] { return KsException(ksErrYaccTableMissing, KsMsg::YaccTableMissing); }, 10,
       "KsYacc0109e: Table missing, required"},
      {[] { return KsException(ksErrLexerMissing, KsMsg::LexerMissing); }, 11, "KsYacc0110e: Lexer missing, required"},
      {[] { return KsException::CreateFmtStr(ksErrYaccTableRead, KsMsg::YaccTableRead, "c.llr"); }, 13,
       "KsYacc0111e: Error reading table, c.llr"},
      {[] { return KsException(ksErrYaccTableTooBig, KsMsg::YaccTableTooBig); }, 14, "KsYacc0112e: Table too big"},
      {[] { return KsException(ksErrParseFailed, KsMsg::ParseFailed); }, 15,
       "KsYacc0102e: Parse failed, invalid table"},
      {[] { return KsException(ksErrReadPastEof, KsMsg::ReadPastEof); }, 16, "KsYacc0103e: Attempted read past eof"},
      {[] { return KsException(ksErrElementIndex, KsMsg::ElementIndex); }, 17,
       "KsYacc0108e: Invalid index on ElementFromxxx"},
      {[] { return KsException(ksErrSyncNoToken, KsMsg::SyncNoToken); }, 18,
       "KsYacc0105e: SyncErr failed, no valid token"},
      {[] { return KsException(ksErrSyncEof, KsMsg::SyncEof); }, 19, "KsYacc0106e: SyncErr failed, eof"},
  };
  for (const auto& c : cases) {
    const KsException e = c.make();
    EXPECT_EQ(e.Code, c.code) << c.message;
    // EXPECT_STREQ compares characters; comparing the two char pointers would compare addresses.
    // what() and Message() must agree on the same text.
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(e.Message(), c.message);
  }
}

// The handler names only the standard base class, so what() has to reach the KsException text
// through the virtual call.
TEST(KsException, IsCaughtAsStdException) {
  try {
    throw KsException::CreateFmtLong(ksErrListIndex, KsMsg::ListIndex, 4);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "KsLex0106e: Invalid expression list index, 4");
  }
}

TEST(KsException, LongFormatsAndExtremeNumbers) {
  // INT32_MIN is the longest 32-bit number, 11 characters with its sign. The second format also
  // has text after the placeholder, which must survive.
  EXPECT_EQ(KsException::CreateFmtLong(6, "n=%ld", INT32_MIN).Message(), "n=-2147483648");
  EXPECT_EQ(KsException::CreateFmtLong(6, "n=%ld!", INT32_MAX).Message(), "n=2147483647!");
  EXPECT_EQ(KsException::CreateFmtLexeme(9, KsMsg::InvalidToken, 12, -3, "ab", 2).Message(),
            "KsLex0105e: Invalid token, Line 12, Offset -3, ab");
  // A placeholder of another kind than the argument is left as it stands.
  EXPECT_EQ(KsException::CreateFmtStr(4, "%ld and %s and %%", "x").Message(), "%ld and x and %");
  // A null string inserts nothing: the message ends right after the format's comma and blank.
  EXPECT_EQ(KsException::CreateFmtStr(0, KsMsg::OpenTable, nullptr).Message(), "KsLex0101e: Error opening file, ");
}

// The length argument bounds what is inserted, so a pointer into a larger buffer can be passed:
// "#include" with length 1 gives "#".
TEST(KsException, LexemeFormInsertsOnlyLengthCharacters) {
  EXPECT_EQ(KsException::CreateFmtLexeme(9, KsMsg::InvalidToken, 1, 0, "#include", 1).Message(),
            "KsLex0105e: Invalid token, Line 1, Offset 0, #");
  // Control characters go in unchanged; the tab is neither dropped nor escaped.
  EXPECT_EQ(KsException::CreateFmtLexeme(9, KsMsg::InvalidToken, 1, 0, "''\t", 3).Message(),
            "KsLex0105e: Invalid token, Line 1, Offset 0, ''\t");
  EXPECT_EQ(KsException::CreateFmtLexeme(9, KsMsg::InvalidToken, 2, 1, "", 0).Message(),
            "KsLex0105e: Invalid token, Line 2, Offset 1, ");
  // A terminated text with a larger length is read only up to its zero.
  EXPECT_EQ(KsException::CreateFmtLexeme(9, KsMsg::InvalidToken, 1, 0, "ab", 200).Message(),
            "KsLex0105e: Invalid token, Line 1, Offset 0, ab");
}

// The message is cut at 255 characters whatever is inserted; a length above
// 16 bits still inserts text (it is not taken modulo 65,536).
TEST(KsException, MessageCutAt255Characters) {
  // The head has 27 characters, so 228 of the 1000 letters fit before the cut.
  const std::string longName(1000, 'n');
  const std::string head = "KsLex0104e: Invalid table, ";
  const KsException table = KsException::CreateFmtStr(4, KsMsg::InvalidTable, longName.c_str());
  EXPECT_EQ(table.Message(), head + std::string(255 - head.size(), 'n'));

  // A length reduced modulo 65,536 would be 3 and insert just "xxx". The right result fills the
  // 210 places left after the 45-character head.
  const std::string text(65536 + 3, 'x');
  const KsException lexeme = KsException::CreateFmtLexeme(9, KsMsg::InvalidToken, 1, 0, text.data(), text.size());
  const std::string lexHead = "KsLex0105e: Invalid token, Line 1, Offset 0, ";
  EXPECT_EQ(lexeme.Message(), lexHead + std::string(255 - lexHead.size(), 'x'));

  const std::string longMessage(300, 'm');
  EXPECT_EQ(KsException(1, longMessage.c_str()).Message(), std::string(255, 'm'));
  // This format has no placeholder, so the number goes unused and the bound applies to the format
  // text itself.
  EXPECT_EQ(KsException::CreateFmtLong(6, longMessage.c_str(), 5).Message().size(), 255u);
  // Exactly at the bound nothing is lost.
  const std::string fits(255 - 3, 'f');
  // The 252 letters plus "abc" make exactly 255, so a bound set one too low would lose the "c".
  EXPECT_EQ(KsException::CreateFmtStr(4, (fits + "%s").c_str(), "abc").Message(), fits + "abc");
}

}  // namespace
