// A text's lines as the panes and the settings file split them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textlines.h"

namespace {

// Each line as its text followed by "|" and its line end.
std::vector<std::string> Shown(const std::string& text, LineBreaks breaks) {
  std::vector<std::string> shown;
  for (const TextLine& l : SplitLines(text, breaks))
    shown.push_back(text.substr(l.start, l.length) + "|" + text.substr(l.start + l.length, l.breakLength));
  return shown;
}

TEST(TextLines, EachLineWithItsLineEndAndNoEmptyLineAfterTheLast) {
  struct Case {
    std::string text;
    std::vector<std::string> any;  // CR LF, LF and a lone CR end a line
    std::vector<std::string> lf;   // LF ends a line, with a CR before it
  } cases[] = {
      {"", {}, {}},
      {"a", {"a|"}, {"a|"}},
      {"a\r\nb\r\n", {"a|\r\n", "b|\r\n"}, {"a|\r\n", "b|\r\n"}},
      {"a\nb", {"a|\n", "b|"}, {"a|\n", "b|"}},
      {"\n\n", {"|\n", "|\n"}, {"|\n", "|\n"}},
      {"a\rb\n", {"a|\r", "b|\n"}, {"a\rb|\n"}},
      {"a\r\r\nb\r", {"a|\r", "|\r\n", "b|\r"}, {"a\r|\r\n", "b\r|"}},
      {"\r\n\r", {"|\r\n", "|\r"}, {"|\r\n", "\r|"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.text, LineBreaks::Any), c.any) << ::testing::PrintToString(c.text);
    EXPECT_EQ(Shown(c.text, LineBreaks::Lf), c.lf) << ::testing::PrintToString(c.text);
  }
  EXPECT_EQ(SplitLineTexts("a\rb\r\nc", LineBreaks::Lf), (std::vector<std::string>{"a\rb", "c"}));
  EXPECT_EQ(SplitLineTexts("a\rb\r\nc"), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
