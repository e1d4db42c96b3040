// Cases of C text and the Pascal text it must give, run through the whole
// road of one Translate with the program's own tables, and the parser that
// keeps the texts of chosen phrases for the cases that check a part alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KsLexU.h"
#include "KsYaccU.h"
#include "c_road.h"

struct TextCase {
  std::string c;       // the C pane's text
  std::string pascal;  // the Pascal pane's text it must give
};

inline void PrintTo(const TextCase& tc, std::ostream* os) { *os << "C text \"" << tc.c << "\""; }

// A case with a name of its own, translated with "Piece of code" off.
struct NamedTextCase {
  std::string name;  // the case's part of the test name: letters, digits, _
  std::string c;
  std::string pascal;
  std::vector<UserTypeRow> userTypes = {};
};

inline void PrintTo(const NamedTextCase& c, std::ostream* os) { *os << "\xC2\xAB" << c.c << "\xC2\xBB"; }

inline std::string TextCaseName(const testing::TestParamInfo<NamedTextCase>& info) { return info.param.name; }

// The production numbers of the default marks "{n}" in a text: what a
// production without an action of its own leaves.
inline std::vector<int> DefaultMarks(std::string_view text) {
  std::vector<int> marks;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    int n = 0;
    while (end < text.size() && end - open <= 4 && std::isdigit(static_cast<unsigned char>(text[end])))
      n = n * 10 + (text[end++] - '0');
    if (end > open + 1 && end - open <= 4 && end < text.size() && text[end] == '}') marks.push_back(n);
  }
  return marks;
}

// A clean translation without any default mark, byte for byte as expected.
inline void ExpectText(const RoadResult& r, const std::string& expected) {
  EXPECT_EQ(r.status, StatusSuccess);
  EXPECT_TRUE(DefaultMarks(r.pascal).empty()) << Visible(r.pascal);
  EXPECT_PASCAL(expected, r.pascal);
}

// An expression's text, read as the condition of "if (...) {}" in a piece of
// code: the road's output is then exactly that statement, whose text holds
// the expression's text between "if " and " then ".
inline RoadResult TranslateExpression(const std::string& expression) {
  return TranslateC("if (" + expression + ") {}", true);
}
inline std::string IfStatement(const std::string& condition) { return "if " + condition + " then \r\nBegin end;\r\n"; }

// One named case: a clean parse and the exact Pascal text of the whole road.
inline void CheckTextCase(const NamedTextCase& c) {
  const RoadResult r = TranslateC(c.c, false, c.userTypes);
  EXPECT_EQ(r.status, StatusSuccess) << "line " << r.line << ", column " << r.column;
  EXPECT_PASCAL(c.pascal, r.pascal);
}

// The program's reduce actions over a C text, keeping the texts of chosen
// phrases: of every reduction of one of `productions`, child `child` (the
// text it is made from) or, with child -1, the text it gives.
class CapturingParser : public CYaccClass {
 public:
  CapturingParser(KsLex* lex, const KsYaccTable* table, std::vector<int32_t> productions, int32_t child)
      : CYaccClass(lex, table, nullptr), productions_(std::move(productions)), child_(child) {}

  KsYaccElementRef Reduce(int32_t production, int32_t length) override {
    if (RoadWatch* watch = CurrentRoadWatch()) watch->Reduced(production);
    const bool wanted = std::find(productions_.begin(), productions_.end(), production) != productions_.end();
    if (wanted && child_ >= 0) captured.push_back(ElementFromProduction(child_)->Text);
    KsYaccElementRef element = CYaccClass::Reduce(production, length);
    if (wanted && child_ < 0) captured.push_back(element->Text);
    return element;
  }

  std::vector<std::string> captured;

 private:
  std::vector<int32_t> productions_;
  int32_t child_;
};

// Parses `c` as Translate does ("Piece of code" off) and returns the
// captured texts in the order reduced.
inline std::vector<std::string> CapturedTexts(const std::string& c, const std::vector<UserTypeRow>& userTypes,
                                              std::vector<int32_t> productions, int32_t child) {
  static const KsLexTable lexTable("c.dfa");
  static const KsYaccTable yaccTable("c.llr");
  std::string text = c;
  SubstituteUserTypes(text, userTypes);
  text = PrepareSource(text, false);
  KsLexStringConsumer consumer(text.c_str());
  KsLex lex(&consumer, &lexTable);
  CapturingParser parser(&lex, &yaccTable, std::move(productions), child);
  EXPECT_FALSE(parser.Parse());
  for (const std::string& captured : parser.captured)
    if (RoadWatch* watch = CurrentRoadWatch()) watch->Translated(captured);
  return parser.captured;
}
