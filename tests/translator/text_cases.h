// Cases of C text and the Pascal text it must give, run through the whole
// road of one Translate with the program's own tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "c_road.h"

struct TextCase {
  std::string c;       // the C pane's text
  std::string pascal;  // the Pascal pane's text it must give
};

inline void PrintTo(const TextCase& tc, std::ostream* os) { *os << "C text \"" << tc.c << "\""; }

// The numbers of the "{n}" marks in a text: what a production without an
// action of its own leaves.
inline std::vector<int> DefaultMarks(std::string_view text) {
  std::vector<int> marks;
  for (std::size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > open + 1 && end < text.size() && text[end] == '}')
      marks.push_back(std::atoi(std::string(text.substr(open + 1, end - open - 1)).c_str()));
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
inline std::string IfStatement(const std::string& condition) {
  return "if " + condition + " then \r\nBegin end;\r\n";
}
