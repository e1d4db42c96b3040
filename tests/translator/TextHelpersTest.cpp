// The text tests and cuts of the reduce actions, on texts shorter than the
// cut and without the searched character.
#include <gtest/gtest.h>

#include <string>

#include "CReduceActions.h"

namespace {

using namespace ctext;

TEST(TextHelpers, CutsStayInsideTheText) {
  EXPECT_EQ(DropFirst("Begin \r\nend;\r\n", 12), "\r\n");
  EXPECT_EQ(DropFirst("Begin", 12), "");
  EXPECT_EQ(DropFirst("", 1), "");
  EXPECT_EQ(DropLast("x := 1;\r\n", 3), "x := 1");
  EXPECT_EQ(DropLast(";\r\n", 3), "");
  EXPECT_EQ(DropLast("\r\n", 3), "");
  EXPECT_EQ(DropLast("", 3), "");
  EXPECT_EQ(First("abc", 255), "abc");
  EXPECT_EQ(First(std::string(300, 'a'), 255), std::string(255, 'a'));
}

TEST(TextHelpers, Tests) {
  EXPECT_TRUE(Contains("a{VOID}b", "{VOID}"));
  EXPECT_FALSE(Contains("{VOI", "{VOID}"));
  EXPECT_TRUE(BeginsWith("end;\r\nx", "end;\r\n"));
  EXPECT_FALSE(BeginsWith("end;", "end;\r\n"));
  EXPECT_FALSE(BeginsWith("", "e"));
  EXPECT_TRUE(EndsWith("a]", "]"));
  EXPECT_FALSE(EndsWith("", "]"));
}

TEST(TextHelpers, OldStyleSignatureParts) {
  // Up to and including the first "(": a parenthesised declarator keeps
  // only its opening parenthesis; without one the result is empty.
  EXPECT_EQ(UpToAndIncluding("f(a,b)", '('), "f(");
  EXPECT_EQ(UpToAndIncluding("(f(a,b))", '('), "(");
  EXPECT_EQ(UpToAndIncluding("f", '('), "");
  EXPECT_EQ(UpToAndIncluding("", '('), "");
  // Only a final ";" becomes a blank.
  EXPECT_EQ(LastSemicolonBlank("a:Integer;b:Char;"), "a:Integer;b:Char ");
  EXPECT_EQ(LastSemicolonBlank("a;b"), "a;b");
  EXPECT_EQ(LastSemicolonBlank(""), "");
  // Every CR LF goes; a lone CR or LF stays.
  EXPECT_EQ(WithoutLineBreaks("a:Integer;\r\nb:Char;\r\n"), "a:Integer;b:Char;");
  EXPECT_EQ(WithoutLineBreaks("\r\n\r\n"), "");
  EXPECT_EQ(WithoutLineBreaks("a\rb\nc\r"), "a\rb\nc\r");
}

TEST(TextHelpers, CatAndExtend) {
  std::string head = "a";
  const std::string b = "b";
  EXPECT_EQ(Cat("(", head, " < ", b, ")"), "(a < b)");
  EXPECT_EQ(Extend(head, " + ", b), "a + b");
}

}  // namespace
