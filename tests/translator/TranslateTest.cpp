// The road of one Translate, step by step, through a view that records what
// the window would be told. The tables are small ones: the scanner table is
// generated from tiny_tokens.tok at build time, the parser table is written
// here. Its grammar is a sequence of items:
//   241 TU -> X   242 TU -> TU X   141 X -> USER_TYPE
//   280 X -> IDENTIFIER   281 X -> '(' | ')' | '{' | '}'
// so a ';' is a syntax error wherever it stands. 280 and 281 have no action
// (in the C grammar only the typedef-name token reaches them), so their
// items show as their default texts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "CReduce.h"
#include "KsExcept.h"
#include "KsLexU.h"
#include "KsResource.h"
#include "KsYaccU.h"
#include "YaccTableWriter.h"
#include "translate.h"

namespace {

constexpr int32_t kTU = YaccNonterminal(81);
constexpr int32_t kX = YaccNonterminal(47);

std::vector<uint8_t> TinyParserTable() {
  YaccTableDescription t;
  t.productions.assign(302, YaccProduction{0, YaccNonterminal(1)});
  t.productions[0] = {1, 0};
  t.productions[141] = {1, kX};
  t.productions[241] = {1, kTU};
  t.productions[242] = {2, kTU};
  t.productions[280] = {1, kX};
  t.productions[281] = {1, kX};

  const int32_t lookaheads[] = {-1, 112, 53, 68, 69, 70, 71};
  auto shifts = [] {
    std::vector<YaccAction> a = {{112, YaccActionKind::Shift, 1}, {53, YaccActionKind::Shift, 2}};
    for (int32_t p : {68, 69, 70, 71}) a.push_back({p, YaccActionKind::Shift, 3});
    return a;
  };
  auto reduceRow = [&](uint32_t production) {
    YaccRow r;
    for (int32_t s : lookaheads) r.actions.push_back({s, YaccActionKind::Reduce, production});
    return r;
  };
  t.rows.resize(7);
  t.rows[0].actions = shifts();
  t.rows[0].gotos = {{kTU, 4}, {kX, 5}};
  t.rows[1] = reduceRow(141);
  t.rows[2] = reduceRow(280);
  t.rows[3] = reduceRow(281);
  t.rows[4].actions = shifts();
  t.rows[4].actions.insert(t.rows[4].actions.begin(), {-1, YaccActionKind::Accept, 0});
  t.rows[4].gotos = {{kX, 6}};
  t.rows[5] = reduceRow(241);
  t.rows[6] = reduceRow(242);
  return YaccTableWriter::Write(t);
}

const std::vector<uint8_t>& TinyScannerTable() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(KESTROM_TINY_DFA, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

const std::vector<uint8_t>& TinyLLR() {
  static const std::vector<uint8_t> bytes = TinyParserTable();
  return bytes;
}

const std::vector<uint8_t> kGarbage = {'n', 'o', ' ', 't', 'a', 'b', 'l', 'e'};

void UseTables(const std::vector<uint8_t>& dfa, const std::vector<uint8_t>& llr) {
  KsRegisterResource("DFA", dfa.data(), dfa.size());
  KsRegisterResource("LLR", llr.data(), llr.size());
}

// Lines of a string list, as the panes count them.
int LineCount(const std::string& text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') ++n;
  }
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++n;
  return n;
}

class RecordingView : public TranslateView {
 public:
  std::string cText;
  std::vector<UserTypeRow> rows;
  bool piece = false;
  std::function<void(int call)> onProcessMessages;

  std::vector<std::string> events;  // every call but the progress step's
  std::vector<int> percents;        // SetProgress, in order
  int processMessagesCalls = 0;

  std::string CText() override { return cText; }
  int CLineCount() override { return LineCount(cText); }
  void SetProgress(int percent) override { percents.push_back(percent); }
  void ProcessMessages() override {
    ++processMessagesCalls;
    if (processMessagesCalls == 1) events.push_back("ProcessMessages");
    if (onProcessMessages) onProcessMessages(processMessagesCalls);
  }
  std::vector<UserTypeRow> UserTypeRows() override { return rows; }
  bool PieceOfCode() override { return piece; }
  void ResetCLineColours() override { events.push_back("ResetCLineColours"); }
  void SetStatus(const std::string& text) override { events.push_back("Status " + text); }
  void ShowProgress() override { events.push_back("ShowProgress"); }
  void CloseProgress() override { events.push_back("CloseProgress"); }
  void SetPascalText(const std::string& text) override { events.push_back("Pascal " + text); }
  void MarkError(int line, int column) override {
    events.push_back("MarkError " + std::to_string(line) + "," + std::to_string(column));
  }
};

using Events = std::vector<std::string>;

class TranslateRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTables(TinyScannerTable(), TinyLLR());
    LexTable.reset();
    YaccTable.reset();
    PascalText.clear();
  }
  void TearDown() override {
    EXPECT_FALSE(CurrentConsumer || CurrentLexer || CurrentParser);
    EXPECT_EQ(KsLexLexeme::LiveCount(), 0u);
  }
  RecordingView view;
};

}  // namespace

TEST_F(TranslateRoad, CleanParseShowsSucessAndFillsThePascalPane) {
  view.cText = "A\r\nB\r\nC\r\n";
  view.rows = {{"A", "TA"}, {"", "skipped"}, {"B", ""}, {"C", "TC"}};
  TranslateProc(view);
  EXPECT_EQ(view.events, (Events{"ResetCLineColours", "Status translating...", "ProcessMessages", "ShowProgress",
                                 "Status Sucess !!!", "CloseProgress", "Pascal TABTC"}));
  EXPECT_EQ(PascalText, "TABTC");
  // One progress step a reduction (141 and 241/242 per item), each before
  // messages run, from the line of the next lexeme: lines 2, 3 and then 4,
  // which lies after the final line break of a 3-line pane.
  EXPECT_EQ(view.percents, (std::vector<int>{66, 66, 100, 100, 133, 133}));
  EXPECT_EQ(view.processMessagesCalls, 1 + 6);
}

TEST_F(TranslateRoad, SyntaxErrorMarksThePointAfterTheOffendingLexeme) {
  view.cText = "A\r\n b ;\r\nA\r\n";
  view.rows = {{"A", "TA"}, {"B", "TB"}};
  TranslateProc(view);
  // Line 2 counts offsets from 1: ';' stands at 4, the next lexeme at 5.
  // The Pascal pane gets the items completed before the error.
  EXPECT_EQ(view.events, (Events{"ResetCLineColours", "Status translating...", "ProcessMessages", "ShowProgress",
                                 "Status Error !!!", "CloseProgress", "MarkError 2,5", "Pascal TA"}));
}

TEST_F(TranslateRoad, ScannerErrorIsMarkedLikeASyntaxError) {
  view.cText = "x $\r\n";
  TranslateProc(view);
  // Line 1 counts offsets from 0: '$' stands at 2, the position after it is
  // 3, which is column 4 (the caret goes after the '$', not before it).
  EXPECT_EQ(view.events.at(4), "Status Error !!!");
  EXPECT_EQ(view.events.at(6), "MarkError 1,4");
}

TEST_F(TranslateRoad, ErrorBeforeAnyCompleteItemLeavesThePascalPaneEmpty) {
  view.cText = "A B\r\n";
  view.rows = {{"A", "TA"}, {"B", "TB"}};
  TranslateProc(view);
  ASSERT_EQ(view.events.back(), "Pascal TATB");

  // The pane shows what this Translate produced, never an earlier text.
  RecordingView second;
  second.cText = "; A\r\n";
  second.rows = view.rows;
  TranslateProc(second);
  EXPECT_EQ(second.events, (Events{"ResetCLineColours", "Status translating...", "ProcessMessages", "ShowProgress",
                                   "Status Error !!!", "CloseProgress", "MarkError 1,2", "Pascal "}));
  EXPECT_EQ(PascalText, "");

  // A later clean run replaces it.
  RecordingView third;
  third.cText = "B\r\n";
  third.rows = view.rows;
  TranslateProc(third);
  EXPECT_EQ(third.events.back(), "Pascal TB");
}

TEST_F(TranslateRoad, PieceOfCodeWrapsTheTextAndDropsTheWrappersLines) {
  // The user type's Pascal name carries line breaks so that the result has
  // lines to drop: the head "void test() {" shares the first line.
  view.cText = "A\r\n";
  view.rows = {{"A", "L1\r\nL2\r\nL3\r\nL4"}};
  view.piece = true;
  TranslateProc(view);
  EXPECT_EQ(PascalText, "{280}{280}{281}{281}{281}L1\r\nL2\r\nL3\r\nL4{281}");
  EXPECT_EQ(view.events.back(), "Pascal L3\r\n");
  EXPECT_EQ(view.events.at(4), "Status Sucess !!!");
}

TEST_F(TranslateRoad, PieceOfCodeErrorColumnsCountThePanesOwnText) {
  struct Case {
    const char* text;
    bool piece;
    const char* mark;
  } cases[] = {
      {"x ;\r\n", false, "MarkError 1,4"},
      {"x ;\r\n", true, "MarkError 1,4"},  // not counting the wrapper's "void test() {"
      {"x y ;\r\n", true, "MarkError 1,6"},
      {"x\r\n ;\r\n", false, "MarkError 2,3"},
      {"x\r\n ;\r\n", true, "MarkError 2,3"},
  };
  for (const Case& c : cases) {
    RecordingView v;
    v.cText = c.text;
    v.piece = c.piece;
    TranslateProc(v);
    EXPECT_EQ(v.events.at(6), c.mark) << c.text << " piece " << c.piece;
  }
}

TEST_F(TranslateRoad, CrLfLfAndALoneCrEachEndALine) {
  RecordingView crlf, lf, lone, mixed;
  crlf.cText = "x\r\ny\r\n";
  lf.cText = "x\ny\n";
  lone.cText = "x\ry\r";
  mixed.cText = "x\ry\n";
  for (RecordingView* v : {&crlf, &lf, &lone, &mixed}) TranslateProc(*v);
  EXPECT_EQ(crlf.events.back(), "Pascal {280}{280}");
  for (RecordingView* v : {&lf, &lone, &mixed}) EXPECT_EQ(v->events, crlf.events) << v->cText;

  // The error stands on the line the pane shows it on.
  for (const char* text : {"x\r\ny ;\r\n", "x\ny ;\n", "x\ry ;\r", "x\r\r\ny ;"}) {
    RecordingView errorLine;
    errorLine.cText = text;
    TranslateProc(errorLine);
    const std::string expected = std::string(text).find("\r\r") == std::string::npos ? "2,4" : "3,4";
    EXPECT_EQ(errorLine.events.at(6), "MarkError " + expected) << testing::PrintToString(std::string(text));
  }
}

TEST_F(TranslateRoad, ALeadingByteOrderMarkIsNoPartOfTheText) {
  const std::string bom = "\xEF\xBB\xBF";
  RecordingView plain, marked;
  plain.cText = "x\r\ny\r\n";
  marked.cText = bom + plain.cText;
  TranslateProc(plain);
  TranslateProc(marked);
  EXPECT_EQ(marked.events, plain.events);
  EXPECT_EQ(marked.events.at(4), "Status Sucess !!!");

  // The pane shows the mark as a character of line 1, so the caret counts
  // its bytes there and nowhere else.
  struct Case {
    std::string text;
    bool piece;
    const char* mark;
  } cases[] = {
      {bom + "x ;\r\n", false, "MarkError 1,7"},
      {bom + "x ;\r\n", true, "MarkError 1,7"},
      {bom + "x\r\ny ;\r\n", false, "MarkError 2,4"},
      // A mark further on is a character like any other: the scanner refuses
      // it, and the caret goes after all of it.
      {"x " + bom + "y\r\n", false, "MarkError 1,6"},
      {bom + bom + "x\r\n", false, "MarkError 1,7"},
  };
  for (const Case& c : cases) {
    RecordingView v;
    v.cText = c.text;
    v.piece = c.piece;
    TranslateProc(v);
    EXPECT_EQ(v.events.at(6), c.mark) << testing::PrintToString(c.text) << " piece " << c.piece;
  }
}

TEST_F(TranslateRoad, TheCaretNeverStandsInsideACharacter) {
  // A character the scanner refuses puts the caret after all its bytes.
  struct Case {
    const char* text;
    const char* mark;
  } cases[] = {
      {"int\xC2\xA0x\r\n", "MarkError 1,6"},        // no-break space
      {"int caf\xC3\xA9\r\n", "MarkError 1,10"},    // e-acute
      {"x\r\n\xE2\x82\xAC\r\n", "MarkError 2,4"},   // euro sign
      {"\xF0\x9F\x98\x80 x\r\n", "MarkError 1,5"},  // four bytes
      {"A\xC3\xA9\r\n", "MarkError 1,4"},           // after a user type
  };
  for (const Case& c : cases) {
    RecordingView v;
    v.cText = c.text;
    v.rows = {{"A", "TA"}};
    TranslateProc(v);
    EXPECT_EQ(v.events.at(6), c.mark) << testing::PrintToString(std::string(c.text));
  }
}

TEST_F(TranslateRoad, EmptyPaneFailsAtOnceAndWithoutLinesTheBarIsLeftAlone) {
  TranslateProc(view);
  EXPECT_EQ(view.events.at(4), "Status Error !!!");
  EXPECT_EQ(view.events.at(6).rfind("MarkError 1,", 0), 0u) << view.events.at(6);

  // The wrapper alone parses while the pane counts no lines.
  RecordingView piece;
  piece.piece = true;
  TranslateProc(piece);
  EXPECT_EQ(piece.events.at(4), "Status Sucess !!!");
  EXPECT_TRUE(piece.percents.empty());
  EXPECT_GT(piece.processMessagesCalls, 1);
  EXPECT_EQ(piece.events.back(), "Pascal ");
}

TEST_F(TranslateRoad, OtherExceptionClosesProgressFreesTheObjectsAndLeaves) {
  view.cText = "A B\r\n";
  view.rows = {{"A", "TA"}};
  view.onProcessMessages = [](int call) {
    if (call == 3) throw std::runtime_error("reduce failed");
  };
  // Call 1 is the one before the parse; call 3 opens the second reduction.
  EXPECT_THROW(
      {
        try {
          TranslateProc(view);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "reduce failed");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(view.events,
            (Events{"ResetCLineColours", "Status translating...", "ProcessMessages", "ShowProgress", "CloseProgress"}));
  // The Pascal pane is left alone: no "Pascal" event above.
  // TearDown checks that the objects and every lexeme are gone.
}

TEST_F(TranslateRoad, TablesThatFailToBuildAreBuiltOnTheNextTranslate) {
  view.cText = "x\r\n";

  UseTables(kGarbage, TinyLLR());
  try {
    TranslateProc(view);
    FAIL() << "a malformed scanner table must raise";
  } catch (const KsException& e) {
    EXPECT_EQ(e.Code, ksErrInvalidTable);
    EXPECT_NE(std::string(e.what()).find("c.dfa"), std::string::npos);
  }
  EXPECT_TRUE(view.events.empty());  // nothing shown, nothing changed
  EXPECT_FALSE(LexTable);

  UseTables(TinyScannerTable(), kGarbage);
  try {
    TranslateProc(view);
    FAIL() << "a malformed parser table must raise";
  } catch (const KsException& e) {
    EXPECT_EQ(e.Code, ksErrYaccTableRead);
    EXPECT_NE(std::string(e.what()).find("c.llr"), std::string::npos);
  }
  EXPECT_TRUE(view.events.empty());
  ASSERT_TRUE(LexTable);
  EXPECT_FALSE(YaccTable);
  const KsLexTable* lexTable = LexTable.get();

  UseTables(TinyScannerTable(), TinyLLR());
  TranslateProc(view);
  EXPECT_EQ(view.events.back(), "Pascal {280}");
  ASSERT_TRUE(YaccTable);
  const KsYaccTable* yaccTable = YaccTable.get();
  EXPECT_EQ(LexTable.get(), lexTable);

  // Built once: later runs keep them, even when the resources change.
  UseTables(kGarbage, kGarbage);
  RecordingView again;
  again.cText = "y\r\n";
  TranslateProc(again);
  EXPECT_EQ(again.events.back(), "Pascal {280}");
  EXPECT_EQ(LexTable.get(), lexTable);
  EXPECT_EQ(YaccTable.get(), yaccTable);
}

TEST(PieceOfCodeTrim, DropsTheLastLineAndTheFirstTwo) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"procedure test;\r\nbegin\r\nx := 1;\r\nend;\r\n", "x := 1;\r\n"},
      {"a\r\nb\r\nc\r\nd\r\ne", "c\r\nd\r\n"},
      {"a\nb\nc\nd\n", "c\r\n"},
      {"a\r\nb\r\nc\r\n", ""},
      {"a\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimPieceOfCode(c.in), c.out) << c.in;
}

TEST(ProgressStep, PercentOfTheLineCount) {
  EXPECT_EQ(ProgressPercent(1, 3), 33);
  EXPECT_EQ(ProgressPercent(2, 3), 66);
  EXPECT_EQ(ProgressPercent(4, 3), 133);
  EXPECT_EQ(ProgressPercent(1, 1), 100);
  EXPECT_EQ(ProgressPercent(5, 0), std::nullopt);
}
