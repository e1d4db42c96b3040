/*
 * Drives the scanner over a small hand-made table and checks the lexemes, positions, errors and
 * list stack that come out. Two list descriptions are turned into a table; a consumer feeds
 * characters and keeps the position, and KsLex walks the states of the current list to produce
 * lexemes. Some tests patch the table bytes or override consumer and scanner methods to reach
 * paths that plain text does not. The last tests exercise consumers, lexemes, their references and
 * the stack on their own, without a table.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "table_helpers.h"

namespace {

using namespace KsLexFlag;

// A small hand-made list 0 (and a list 1) that exercises every scanner rule.
enum State : int32_t {
  // The enumerators are the row numbers of list 0, used both as vector indexes and as transition
  // targets. The start state has to stay at 0.
  S0,
  Pseudo,
  Ws,
  WsLf,
  HashNl,
  Ident,
  Num,
  NumE,
  NumExp,
  Bang,
  Open,
  Close,
  Colon,
  ColonColon,
  Lt,
  Plus,
  PlusEq,
  Eq,
  Pct,
  Amp,
  // Must stay last: it gives the number of rows, 20 here, that TestList0 allocates.
  StateCount
};
// Numbering starts at 1 because rows that do not accept carry 0 as their token. The upper-case
// names are tokens; the mixed-case ones above are states.
enum Token : int32_t {
  ID = 1,
  NUM = 2,
  EXPNUM = 3,
  BANG = 4,
  OPEN = 5,
  CLOSE = 6,
  HASHNL = 7,
  PLUSEQ = 8,
  PLUS = 9,
  EQ = 10,
  COLONCOLON = 11,
  LT = 12,
  GT = 13,
  WORD = 14,
  PCT = 15,
  AMP = 16
};

// Each row holds token, list index, flags and transitions, where a transition is {first, last,
// target}. The list index matters only in rows that push.
LexListDesc TestList0(int32_t ampList = 1) {
  std::vector<LexStateDesc> s(StateCount);
  // Ranges run upward by character, with the pseudo character -1 last. A character in no range,
  // such as "$" or CR, cannot start a lexeme and leads to code 9.
  s[S0] = {0,
           0,
           0,
           {{9, 9, Ws},
            {10, 10, WsLf},
            {32, 32, Ws},
            {'!', '!', Bang},
            {'%', '%', Pct},
            {'&', '&', Amp},
            {'(', '(', Open},
            {')', ')', Close},
            {'+', '+', Plus},
            {'0', '9', Num},
            {':', ':', Colon},
            {'<', '<', Lt},
            {'=', '=', Eq},
            {'A', 'Z', Ident},
            {'a', 'z', Ident},
            {-1, -1, Pseudo}}};
  // Takes the pseudo character that comes before the first real one and ignores it, so it never
  // shows up as a lexeme.
  s[Pseudo] = {-1, 0, Accept | Ignore, {}};
  s[Ws] = {51, 0, Accept | Ignore, {{9, 10, Ws}, {32, 32, Ws}}};
  // Reached only when the white space begins with LF, since "#" may follow just that first LF. In
  // " \n#" the blank leads to Ws, which has no way to "#", and the "#" is then unmatched.
  s[WsLf] = {51, 0, Accept | Ignore, {{9, 10, Ws}, {32, 32, Ws}, {'#', '#', HashNl}}};
  s[HashNl] = {HASHNL, 0, Accept | LeadingNewline, {}};
  s[Ident] = {ID, 0, Accept, {{'A', 'Z', Ident}, {'a', 'z', Ident}}};
  s[Num] = {NUM, 0, Accept, {{'0', '9', Num}, {'e', 'e', NumE}}};
  // Does not accept: an "e" without a digit after it sends the scanner back to the end of Num.
  s[NumE] = {0, 0, 0, {{'0', '9', NumExp}}};
  s[NumExp] = {EXPNUM, 0, Accept, {{'0', '9', NumExp}}};
  // Pops without any matching push, which lets a test empty the list stack from list 0.
  s[Bang] = {BANG, 0, Accept | Pop, {}};
  s[Open] = {OPEN, 0, Accept | Push, {}};
  s[Close] = {CLOSE, 0, Accept | Pop, {}};
  // Does not accept and has no accepting state before it, so a lone ":" is an error with nothing
  // to fall back to.
  s[Colon] = {0, 0, 0, {{':', ':', ColonColon}}};
  s[ColonColon] = {COLONCOLON, 0, Accept, {}};
  s[Lt] = {LT, 1, Accept | Push, {}};
  // Accepts "+" alone and also marks the place after it. If "=" follows, PlusEq decides the token
  // but the lexeme ends at the mark, leaving "=" to be scanned again.
  s[Plus] = {PLUS, 0, Accept | Context, {{'=', '=', PlusEq}}};
  s[PlusEq] = {PLUSEQ, 0, Accept | EndAtContext, {}};
  s[Eq] = {EQ, 0, Accept, {}};
  // Pop and push together replace the current list, so the stack depth stays the same.
  s[Pct] = {PCT, 1, Accept | Pop | Push, {}};
  s[Amp] = {AMP, ampList, Accept | Push, {}};
  return {s};
}

// State 1 is ">", which returns to the list below, and state 2 is a word. There is no way out for
// blanks or the pseudo character, so texts must stay within ">" and lower-case letters while this
// list is current.
LexListDesc TestList1() {
  return {{{0, 0, 0, {{'>', '>', 1}, {'a', 'z', 2}}}, {GT, 0, Accept | Pop, {}}, {WORD, 0, Accept, {{'a', 'z', 2}}}}};
}

// Copies the text by its length into a string of its own, because the lexeme may be freed when the
// reference passed by value goes away.
Lexeme Take(KsLexemeRef l) { return {l->Token, std::string(l->Text, l->Length), l->Line, l->Offset}; }

// All lexemes up to the end, then checks the end is sticky.
std::vector<Lexeme> ScanAll(KsLex& lex) {
  std::vector<Lexeme> out;
  while (KsLexemeRef l = lex.NextLexeme()) out.push_back(Take(l));
  // Asking again after the end must still give nothing, rather than restart or raise an error.
  EXPECT_FALSE(lex.NextLexeme());
  return out;
}

// Google Test makes a new fixture for each test, so every test gets its own freshly loaded table.
class KsLexTest : public ::testing::Test {
 protected:
  std::unique_ptr<KsLexTable> table = LoadTable({TestList0(), TestList1()});

  std::vector<Lexeme> Scan(const char* text) {
    // The consumer is declared before the scanner that is given its address, so it is destroyed
    // after it.
    KsLexStringConsumer consumer(text);
    KsLex lex(&consumer, table.get());
    return ScanAll(lex);
  }
};

TEST_F(KsLexTest, PositionsCountLinesFromOneAndOnlyLfStartsALine) {
  KsLexStringConsumer consumer("ab cd\n ef\r\n\ngh");
  KsLex lex(&consumer, table.get());
  EXPECT_EQ(consumer.StartLine, 1);
  // Before the first read the offset is 1. Consuming the pseudo character brings it to 0, which is
  // why the first lexeme starts at offset 0.
  EXPECT_EQ(consumer.StartOffset, 1);
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "ab", 1, 0}));
  EXPECT_EQ(consumer.StartLine, 1);  // just after the lexeme
  EXPECT_EQ(consumer.StartOffset, 2);
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "cd", 1, 3}));
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "ef", 2, 2}));
  // CR is an ordinary character: no token starts with it.
  ExpectKsError([&] { lex.NextLexeme(); }, 9, "KsLex0105e: Invalid token, Line 2, Offset 4, \r");
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "gh", 4, 1}));
  EXPECT_FALSE(lex.NextLexeme());
  EXPECT_FALSE(lex.NextLexeme());
  EXPECT_EQ(consumer.StartLine, 4);
  EXPECT_EQ(consumer.StartOffset, 3);
}

TEST_F(KsLexTest, EmptyTextGivesNoLexeme) {
  KsLexStringConsumer consumer("");
  KsLex lex(&consumer, table.get());
  EXPECT_FALSE(lex.NextLexeme());
  EXPECT_FALSE(lex.NextLexeme());
  EXPECT_EQ(consumer.StartLine, 1);
  EXPECT_EQ(consumer.StartOffset, 0);
}

// On "12e " the scanner reads as far as the blank, finds no way on from NumE, and goes back to the
// end of "12". The "e" is then scanned anew as an identifier, while "12e5" gets through to EXPNUM.
TEST_F(KsLexTest, LongestMatchFallsBackToLastAcceptingState) {
  EXPECT_EQ(Scan("12e 12e5 7e"),
            (std::vector<Lexeme>{
                {NUM, "12", 1, 0}, {ID, "e", 1, 2}, {EXPNUM, "12e5", 1, 4}, {NUM, "7", 1, 9}, {ID, "e", 1, 10}}));
}

TEST_F(KsLexTest, LexemeEndsAtContextMark) {
  EXPECT_EQ(Scan("+= +"), (std::vector<Lexeme>{{PLUSEQ, "+", 1, 0}, {EQ, "=", 1, 1}, {PLUS, "+", 1, 3}}));
}

TEST_F(KsLexTest, LeadingNewlineDroppedOnlyAwayFromLineOneOffsetOne) {
  EXPECT_EQ(Scan("q\n#"), (std::vector<Lexeme>{{ID, "q", 1, 0}, {HASHNL, "\n#", 1, 1}}));
  KsLexStringConsumer consumer("q\nr\n#");
  KsLex lex(&consumer, table.get());
  EXPECT_EQ(ScanAll(lex), (std::vector<Lexeme>{{ID, "q", 1, 0}, {ID, "r", 2, 1}, {HASHNL, "#", 3, 1}}));
  EXPECT_EQ(consumer.StartLine, 3);
  EXPECT_EQ(consumer.StartOffset, 2);
}

// The error covers all characters read in the failed attempt, not only the first. For ":a" both
// are reported and consumed, and for ":\n" the consumer has already moved to the next line.
TEST_F(KsLexTest, UnmatchedInputIsCode9WithPositionJustAfterIt) {
  struct Case {
    const char* text;
    const char* message;
    int32_t line, offset;  // consumer position after the error
  };
  const Case cases[] = {
      {"ab $x", "KsLex0105e: Invalid token, Line 1, Offset 3, $", 1, 4},
      {":a", "KsLex0105e: Invalid token, Line 1, Offset 0, :a", 1, 2},
      {":", "KsLex0105e: Invalid token, Line 1, Offset 0, :", 1, 1},
      {"x\n :\ny", "KsLex0105e: Invalid token, Line 2, Offset 2, :\n", 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KsLexStringConsumer consumer(c.text);
    KsLex lex(&consumer, table.get());
    std::vector<Lexeme> before;
    try {
      while (KsLexemeRef l = lex.NextLexeme()) before.push_back(Take(l));
      ADD_FAILURE() << "no error";
    } catch (const KsException& e) {
      EXPECT_EQ(e.Code, 9);
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(consumer.StartLine, c.line);
    EXPECT_EQ(consumer.StartOffset, c.offset);
  }
  // Scanning goes on after the unmatched characters.
  KsLexStringConsumer consumer("ab $x");
  KsLex lex(&consumer, table.get());
  lex.NextLexeme();
  EXPECT_THROW(lex.NextLexeme(), KsException);
  // The "$" at offset 3 is gone, so the next lexeme starts at offset 4.
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "x", 1, 4}));
  EXPECT_EQ(Scan("a::b"), (std::vector<Lexeme>{{ID, "a", 1, 0}, {COLONCOLON, "::", 1, 1}, {ID, "b", 1, 3}}));
}

TEST_F(KsLexTest, PushPopAndReplaceSwitchLists) {
  // "<" makes list 1 current, so "ab" is a WORD and not an ID; ">" pops back to list 0, where "c"
  // is an ID again.
  EXPECT_EQ(Scan("<ab>c"),
            (std::vector<Lexeme>{{LT, "<", 1, 0}, {WORD, "ab", 1, 1}, {GT, ">", 1, 3}, {ID, "c", 1, 4}}));

  KsLexStringConsumer consumer("%ab>");
  KsLex lex(&consumer, table.get());
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{PCT, "%", 1, 0}));
  // "%" removed list 0 before pushing list 1, so one entry is left and the ">" below has no list
  // to return to.
  EXPECT_EQ(lex.ListStack().Count(), 1);
  EXPECT_EQ(lex.CurrentList(), table->ExpressionList(1));
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{WORD, "ab", 1, 1}));
  ExpectKsError([&] { lex.NextLexeme(); }, 7, "KsLifo0002e: No top, stack empty");
}

// The first "!" pops the only list, and looking for the new top fails with code 7. The second "!"
// is still recognised, but its pop finds the stack already empty and fails with code 8.
TEST_F(KsLexTest, PoppingTheLastListIsCode7ThenCode8) {
  KsLexStringConsumer consumer("a! !");
  KsLex lex(&consumer, table.get());
  lex.NextLexeme();
  ExpectKsError([&] { lex.NextLexeme(); }, 7, "KsLifo0002e: No top, stack empty");
  EXPECT_EQ(lex.ListStack().Count(), 0);
  ExpectKsError([&] { lex.NextLexeme(); }, 8, "KsLifo0004e: Cannot pop empty stack");
  ExpectKsError([&] { lex.PopExpressionList(); }, 8, "KsLifo0004e: Cannot pop empty stack");
}

// After an attempt cut short by an exception, scanning resumes after the
// characters it read; no mark of that attempt takes the scanner back.
TEST_F(KsLexTest, AttemptCutShortIsNotScannedAgain) {
  std::vector<uint8_t> bytes = LexTableWriter::WriteTable({TestList0(), TestList1()});
  // Overwrites the list index in the "&" row of the first block, list 0. The index is the second
  // 32-bit field of the record, hence the 4; 9 is out of range because the table holds lists 0 and
  // 1.
  Set32(bytes, KsLexTableHeaderSize + KsLexBlockHeaderSize + Amp * KsLexRecordSize + 4, 9);
  auto bad = LoadTableBytes(bytes);
  KsLexStringConsumer consumer("ab&cd ef");
  KsLex lex(&consumer, bad.get());
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "ab", 1, 0}));
  EXPECT_THROW(lex.NextLexeme(), KsException);  // "&" pushes a missing list
  // The "c" at offset 3 had already been read when the push failed, so it is skipped and scanning
  // resumes at "d".
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "d", 1, 4}));
  EXPECT_EQ(Take(lex.NextLexeme()), (Lexeme{ID, "ef", 1, 6}));
}

TEST_F(KsLexTest, ListStackGrowsAtThe33rdAnd65thPush) {
  // List 0 is the first push; each "(" pushes list 0 again.
  const std::string text = std::string(64, '(') + std::string(64, ')') + ")";
  KsLexStringConsumer consumer(text.c_str());
  KsLex lex(&consumer, table.get());
  EXPECT_EQ(lex.ListStack().Capacity(), 32);
  // Starts at 2 because constructing the scanner already pushed list 0. The stack grows in steps
  // of 32: 32 entries fit, the 33rd push makes room for 64 and the 65th for 96.
  for (int push = 2; push <= 65; ++push) {
    EXPECT_EQ(lex.NextLexeme()->Token, OPEN);
    EXPECT_EQ(lex.ListStack().Count(), push);
    EXPECT_EQ(lex.ListStack().Capacity(), push <= 32 ? 32 : push <= 64 ? 64 : 96) << push;
  }
  // The 64 closings undo the 64 openings and leave the first list; one more ")" takes that away
  // too.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(lex.NextLexeme()->Token, CLOSE);
  EXPECT_EQ(lex.ListStack().Count(), 1);
  ExpectKsError([&] { lex.NextLexeme(); }, 7, "KsLifo0002e: No top, stack empty");
}

TEST_F(KsLexTest, PushOfMissingListIsCode6) {
  std::vector<uint8_t> bytes = LexTableWriter::WriteTable({TestList0(), TestList1()});
  Set32(bytes, KsLexTableHeaderSize + KsLexBlockHeaderSize + Amp * KsLexRecordSize + 4, 9);
  auto bad = LoadTableBytes(bytes);
  KsLexStringConsumer consumer("a&b");
  KsLex lex(&consumer, bad.get());
  EXPECT_EQ(lex.NextLexeme()->Text, std::string("a"));
  // The index is looked up only when "&" is scanned, so the table loads and "a" is delivered
  // before the error.
  ExpectKsError([&] { lex.NextLexeme(); }, 6, "KsLex0106e: Invalid expression list index, 9");
}

// Lists without context states are scanned through their dense form when
// the consumer keeps the base NextChar; any other consumer goes through the
// rows. Both roads must show the same lexemes, errors and positions.
TEST(KsLexRoads, DenseAndRowScansAgree) {
  LexListDesc list0 = TestList0();
  // Both context flags have to go, or list 0 would not qualify for the dense form and the test
  // would compare the row scan with itself. "+=" then becomes one PLUSEQ lexeme with both
  // characters.
  for (auto& st : list0.States) st.Flags &= ~(Context | EndAtContext);
  auto table = LoadTable({list0, TestList1()});
  // The last text holds byte 200, which no range covers. It is written in octal because a hex
  // escape would take the "def" after it as further digits.
  const char* texts[] = {
      "",           "ab cd\n ef\r\n\ngh", "12e 12e5 7e", "+= +", "q\n#", "q\nr\n#", "ab $x",  ":a",
      ":",          "x\n :\ny",           "<ab>c",       "%ab>", "a! !", "a::b",    "((()))", "\t\n  \n",
      "abc\310def",
  };
  for (const char* text : texts) {
    const auto dense = ScanTrace<KsLexStringConsumer>(*table, text, 200, true);
    EXPECT_EQ(dense, ScanTrace<DerivedStringConsumer>(*table, text, 200, true)) << text;
    // Two empty traces would also be equal, so even the empty text has to leave something in its
    // trace.
    EXPECT_FALSE(dense.empty());
  }
}

// The constructor itself raises the error, whichever of the two arguments is null.
TEST_F(KsLexTest, MissingTableOrConsumerIsCode5) {
  KsLexStringConsumer consumer("a");
  ExpectKsError([&] { KsLex lex(nullptr, table.get()); }, 5, "KsLex0107e: Table or consumer missing, required");
  ExpectKsError([&] { KsLex lex(&consumer, nullptr); }, 5, "KsLex0107e: Table or consumer missing, required");
}

// Subclasses replace Complete and Error; the scanner calls the overrides.
class FilteringLex : public KsLex {
 public:
  using KsLex::KsLex;
  enum class OnError { Raise, Skip, Deliver } onError = OnError::Raise;
  bool dropIdentifiers = false;
  int completes = 0;

  // Returning an empty reference tells the scanner to drop this match and go on, not that the text
  // has ended.
  KsLexemeRef Complete(int32_t token) override {
    ++completes;
    if (dropIdentifiers && token == ID) {
      Consumer()->AcceptedLexeme();  // moves past the text; the lexeme is let go
      return {};
    }
    return KsLex::Complete(token);
  }
  KsLexemeRef Error() override {
    if (onError == OnError::Raise) return KsLex::Error();
    // Taking the lexeme also moves the consumer past the unmatched characters, so it comes before
    // the Skip test; without it the scanner would stay at the same place.
    KsLexemeRef l = Consumer()->CurrentLexeme();
    if (onError == OnError::Skip) return {};
    // A number that no row of the test lists uses, so a delivered error cannot be taken for a
    // normal token.
    l->Token = -99;
    return l;
  }
};

TEST_F(KsLexTest, OverriddenCompleteAndErrorAreCalled) {
  {
    KsLexStringConsumer consumer("a$b");
    FilteringLex lex(&consumer, table.get());
    lex.onError = FilteringLex::OnError::Deliver;
    EXPECT_EQ(ScanAll(lex), (std::vector<Lexeme>{{ID, "a", 1, 0}, {-99, "$", 1, 1}, {ID, "b", 1, 2}}));
    // Only "a" and "b" are counted: the "$" goes to Error and never reaches Complete.
    EXPECT_EQ(lex.completes, 2);
  }
  {
    KsLexStringConsumer consumer("a$$b 12 c");
    FilteringLex lex(&consumer, table.get());
    lex.onError = FilteringLex::OnError::Skip;
    lex.dropIdentifiers = true;
    EXPECT_EQ(ScanAll(lex), (std::vector<Lexeme>{{NUM, "12", 1, 5}}));
    // Counts "a", "b", "12" and "c". Dropped identifiers still pass through Complete, while
    // ignored white space does not.
    EXPECT_EQ(lex.completes, 4);
  }
}

// The base Error's lexeme is freed when its exception passes; the leak
// listener checks the count after every test, this checks it on the spot.
TEST_F(KsLexTest, NoLexemeOutlivesAnError) {
  KsLexStringConsumer consumer("$");
  KsLex lex(&consumer, table.get());
  EXPECT_THROW(lex.NextLexeme(), KsException);
  // By now the exception has been handled and destroyed, so nothing may still hold the lexeme.
  EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
}

// A consumer that overrides NextChar is read through the override.
class UnderscoreAsBlank : public KsLexStringConsumer {
 public:
  using KsLexStringConsumer::KsLexStringConsumer;
  bool NextChar() override {
    if (!KsLexStringConsumer::NextChar()) return false;
    // Has to follow the base call, which sets the current character; a change made before it would
    // be overwritten.
    if (fCursor.CurrentChar == '_') fCursor.CurrentChar = ' ';
    return true;
  }
};

// A consumer whose text arrives in pieces through MoreData.
class ChunkConsumer : public KsLexConsumer {
 public:
  explicit ChunkConsumer(std::string text) : fText(std::move(text)) {
    // The buffer has room for the whole text from the start, so MoreData can append without moving
    // what was already read. Sizes come from fText because the parameter has been moved from.
    fBuffer = new unsigned char[fText.size()];
    fBufferLength = fText.size();
  }
  // Puts up to two more bytes at fLimit and returns how many. It leaves fLimit itself to the
  // caller, and a return of 0 means the text is used up.
  int32_t MoreData() override {
    ++calls;
    const std::size_t n = std::min<std::size_t>(2, fText.size() - fLimit);
    std::memcpy(fBuffer + fLimit, fText.data() + fLimit, n);
    return static_cast<int32_t>(n);
  }
  int calls = 0;

 private:
  std::string fText;
};

TEST_F(KsLexTest, ConsumerOverridesAreHonoured) {
  UnderscoreAsBlank under("ab_cd");
  KsLex lex(&under, table.get());
  EXPECT_EQ(ScanAll(lex), (std::vector<Lexeme>{{ID, "ab", 1, 0}, {ID, "cd", 1, 3}}));

  ChunkConsumer chunks("ab 12e5\nc");
  KsLex lex2(&chunks, table.get());
  EXPECT_EQ(ScanAll(lex2), (std::vector<Lexeme>{{ID, "ab", 1, 0}, {EXPNUM, "12e5", 1, 3}, {ID, "c", 2, 1}}));
  // Nine characters in pieces of two take five calls, the last bringing one. A further call that
  // returns 0 is allowed, so the test asks for at least five.
  EXPECT_GE(chunks.calls, 5);
}

TEST(KsLexConsumer, DeliversPseudoCharacterThenUnsignedBytes) {
  // Even an empty text delivers the pseudo character once before NextChar reports the end.
  KsLexStringConsumer empty("");
  EXPECT_TRUE(empty.NextChar());
  EXPECT_EQ(empty.CurrentChar(), -1);
  EXPECT_FALSE(empty.NextChar());
  EXPECT_TRUE(empty.AtEnd());

  KsLexStringConsumer bytes("\xC8\r\n\x01");
  std::vector<int32_t> seen;
  while (bytes.NextChar()) seen.push_back(bytes.CurrentChar());
  // Byte 0xC8 must arrive as 200. Read as a signed char it would be negative and could be confused
  // with special values such as -1.
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, 200, 13, 10, 1}));
  KsLexemeRef all = bytes.CurrentLexeme();
  // The pseudo character was delivered but is not part of the text, so the length is 4 and not 5.
  EXPECT_EQ(all->Length, 4);
  EXPECT_EQ(bytes.StartLine, 2);    // only the LF counted
  EXPECT_EQ(bytes.StartOffset, 2);  // 1 after the LF, +1 for the last byte
}

TEST(KsLexLexeme, CopiesTextAndCountsReferences) {
  const std::string source = "abcdef";
  {
    // Only three of the six characters are taken, so Text is "abc" only if the lexeme ends its
    // copy with a zero of its own.
    KsLexLexeme* l = new KsLexLexeme(source.data(), 3, 7, 9);
    EXPECT_STREQ(l->Text, "abc");
    EXPECT_EQ(l->Length, 3);
    EXPECT_EQ(l->Line, 7);
    EXPECT_EQ(l->Offset, 9);
    EXPECT_EQ(l->Token, 0);
    EXPECT_EQ(l->RefCount, 0);
    l->AddRef();
    l->AddRef();
    EXPECT_FALSE(l->Release());
    // Release reports true just on the step from 1 to 0 and deletes nothing itself, which is why
    // the block ends with a delete. A further call goes to -1 and reports false, so a caller that
    // deletes on true cannot do so twice.
    EXPECT_TRUE(l->Release());
    EXPECT_FALSE(l->Release());  // on count 0
    EXPECT_EQ(l->RefCount, -1);
    delete l;
  }
  KsLexLexeme* empty = new KsLexLexeme("", 0, 1, 0);
  EXPECT_STREQ(empty->Text, "");
  EXPECT_EQ(KsLexLexeme::LiveCount(), 1u);
  delete empty;
  EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
}

TEST(KsLexLexeme, TextsOfAnyLengthSurviveReuse) {
  for (int round = 0; round < 2; ++round) {  // the second round reuses freed storage
    // All lexemes of a round stay alive together, so each has its own storage, and the second
    // round can then reuse blocks of all these sizes.
    std::vector<KsLexLexeme*> made;
    for (std::size_t n : {39u, 40u, 41u, 64u, 65u, 1000u, 65536u, 70000u}) {
      std::string text(n, static_cast<char>('a' + n % 26));
      // The ending shows whether a long copy was cut. With it the lengths are four larger, so
      // 65536 becomes 65540, which a 16-bit length would turn into 4.
      text += "tail";
      made.push_back(new KsLexLexeme(text.data(), n + 4, 1, 0));
      EXPECT_EQ(std::string(made.back()->Text), text);
      EXPECT_EQ(made.back()->Length, static_cast<int32_t>(n + 4));
    }
    EXPECT_EQ(KsLexLexeme::LiveCount(), made.size());
    for (KsLexLexeme* l : made) delete l;
  }
}

// A lexeme made on one thread and freed on another goes back to the second
// thread's pool, which must give its blocks back to the heap when that
// thread ends (the sanitizer build reports any block left behind).
TEST(KsLexLexeme, FreedOnAnotherThreadIsReleasedWithIt) {
  const std::string text(100, 'x');
  KsLexLexeme* made = nullptr;
  // Each thread is joined before the next step, so the plain pointer can be handed over without a
  // lock.
  std::thread([&] { made = new KsLexLexeme(text.data(), text.size(), 1, 0); }).join();
  std::thread([&] {
    EXPECT_EQ(std::string(made->Text), text);
    delete made;
  }).join();
  // Read on a third thread, so the count has to cover the whole process and not one thread's
  // lexemes.
  EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
}

// Short texts are copied in word-sized pieces that overlap; every length
// around the piece sizes must come out whole, from any alignment.
TEST(KsLexLexeme, ShortTextsOfEveryLengthAreCopiedWhole) {
  // Has 46 characters, more than the 24 that the largest start and length need together.
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  for (std::size_t start = 0; start < 5; ++start) {
    for (std::size_t n = 0; n <= 20; ++n) {
      KsLexemeRef l(new KsLexLexeme(source.data() + start, n, 1, 0));
      EXPECT_EQ(std::string(l->Text), source.substr(start, n)) << "length " << n << " from " << start;
      EXPECT_EQ(l->Length, static_cast<int32_t>(n));
    }
  }
}

TEST(KsLexemeRef, HoldsOneReference) {
  KsLexemeRef a(new KsLexLexeme("x", 1, 1, 0));
  EXPECT_EQ(a->RefCount, 1);
  {
    KsLexemeRef b = a;
    EXPECT_EQ(a->RefCount, 2);
    // Moving hands over the reference without touching the count: it stays at 2 and b is left
    // empty.
    KsLexemeRef c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(a->RefCount, 2);
  }
  EXPECT_EQ(a->RefCount, 1);
  const KsLexemeRef& same = a;
  // Releasing the old object before adding the new reference would bring the count to 0 and delete
  // the lexeme being assigned.
  a = same;  // storing the object already held changes nothing
  ASSERT_TRUE(a);
  EXPECT_EQ(a->RefCount, 1);
  // After Detach the raw pointer is the only way to the lexeme and nothing frees it by itself. The
  // test takes a reference again so that Drop can go from 1 to 0 and delete it.
  KsLexLexeme* raw = a.Detach();  // count 0, still alive
  EXPECT_FALSE(a);
  EXPECT_EQ(raw->RefCount, 0);
  EXPECT_EQ(KsLexLexeme::LiveCount(), 1u);
  raw->AddRef();
  KsLexLexeme::Drop(raw);  // the last reference: deleted
  EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
}

TEST(KsStack, EmptyStackErrorsAndGrowthBy32) {
  KsStack stack;
  ExpectKsError([&] { stack.Pop(); }, 8, "KsLifo0004e: Cannot pop empty stack");
  ExpectKsError([&] { stack.Top(); }, 7, "KsLifo0002e: No top, stack empty");
  // The stack stores only the addresses, so the values are never set or read.
  int items[100];
  for (int i = 0; i < 100; ++i) {
    stack.Push(&items[i]);
    const int pushes = i + 1;
    // Rounds up to the next multiple of 32: 32 pushes give 32, 33 give 64 and 100 give 128.
    EXPECT_EQ(stack.Capacity(), (pushes + 31) / 32 * 32) << pushes;
  }
  EXPECT_EQ(stack.Count(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(stack.Item(i), &items[i]);
  // Items come back in reverse order, and Top must be read before Pop removes the entry.
  for (int i = 99; i >= 0; --i) {
    EXPECT_EQ(stack.Top(), &items[i]);
    stack.Pop();
  }
  ExpectKsError([&] { stack.Top(); }, 7, "KsLifo0002e: No top, stack empty");
}

}  // namespace
