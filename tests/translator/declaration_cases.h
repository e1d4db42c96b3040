// Tables of C texts with the exact Pascal text each gives through the whole
// road.
//
// The expression and statement productions get their text from other
// construct families. Until their actions are in, the whole road shows their
// default marks "{n}" (an external declaration and the function definitions
// among them); a case then checks the texts of its top-level declarations,
// joined in order, which is what the translation unit is made of. A case
// whose declarations themselves still hold such a mark is skipped, and
// starts checking once those actions are in.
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

// Everything here is in its own namespace: the tests of other construct
// families have helpers of the same kind.
namespace declcases {

struct TextCase {
  std::string name;  // the case's part of the test name: letters, digits, _
  std::string c;
  std::string pascal;
  std::vector<UserTypeRow> userTypes = {};
};

inline void PrintTo(const TextCase& c, std::ostream* os) { *os << "\xC2\xAB" << c.c << "\xC2\xBB"; }

inline std::string TextCaseName(const testing::TestParamInfo<TextCase>& info) {
  return info.param.name;
}

// The production numbers of the default marks "{n}" in a text.
inline std::vector<int> DefaultMarks(std::string_view text) {
  std::vector<int> marks;
  for (std::size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    int n = 0;
    while (end < text.size() && end - open <= 4 && std::isdigit(static_cast<unsigned char>(text[end])))
      n = n * 10 + (text[end++] - '0');
    if (end > open + 1 && end - open <= 4 && end < text.size() && text[end] == '}') marks.push_back(n);
  }
  return marks;
}

// Productions that the declaration and declarator families give their text.
inline bool DeclarationFamilies(int production) {
  return (production >= 89 && production <= 213) || (production >= 260 && production <= 314);
}

// A mark of a production outside those families: the text cannot be whole
// until the expression and statement actions are in.
inline bool NeedsOtherFamilies(std::string_view pascal) {
  for (int n : DefaultMarks(pascal))
    if (!DeclarationFamilies(n)) return true;
  return false;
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

// The texts of the top-level declarations (the declaration child of each
// external declaration), joined in source order.
inline std::string JoinedDeclarations(const std::string& c, const std::vector<UserTypeRow>& userTypes) {
  std::string joined;
  for (const std::string& text : CapturedTexts(c, userTypes, {244}, 0)) joined += text;
  return joined;
}

// One case: a clean parse and the exact Pascal text, of the whole road once
// it is whole, of the joined declarations until then.
inline void CheckTextCase(const TextCase& c) {
  const RoadResult r = TranslateC(c.c, false, c.userTypes);
  EXPECT_EQ(r.status, StatusSuccess) << "line " << r.line << ", column " << r.column;
  if (!NeedsOtherFamilies(r.pascal)) {
    EXPECT_PASCAL(c.pascal, r.pascal);
    return;
  }
  const std::string joined = JoinedDeclarations(c.c, c.userTypes);
  if (NeedsOtherFamilies(joined)) GTEST_SKIP() << "needs the expression and statement actions";
  EXPECT_PASCAL(c.pascal, joined);
}

}  // namespace declcases
