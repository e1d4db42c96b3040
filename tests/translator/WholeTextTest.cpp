// Whole C texts of the fixtures folder through the road: one that holds
// every construct the grammar reaches without the typedef-name token, and a
// real example program of a library with its reviewed Pascal text.
// Neither may hold a default mark "{n}": every production that the C token
// set reaches has its action.
#include <fstream>
#include <iterator>
#include <sstream>

#include "text_cases.h"

namespace {

// A file of the fixtures folder, whole; empty when it does not exist.
std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(KESTROM_TEXT_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WholeText, EveryConstructHasItsText) {
  const std::string c = FixtureText("every_construct.c");
  ASSERT_FALSE(c.empty()) << "fixture every_construct.c missing";
  const RoadResult r = TranslateC(c);
  ASSERT_EQ(r.status, StatusSuccess) << "line " << r.line << ", column " << r.column;
  EXPECT_TRUE(DefaultMarks(r.pascal).empty()) << testing::PrintToString(DefaultMarks(r.pascal));
}

// The C pane's text of a program whose preprocessor lines a user commented
// out, each line ended by CR LF.
std::string WithDirectivesCommentedOut(const std::string& c) {
  std::istringstream in(c);
  std::string pane, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('#', 0) == 0) pane += "//";
    pane += line + "\r\n";
  }
  return pane;
}

// A real example program of a library: its header's type names given as
// user types, it translates with no default mark, to its reviewed text.
TEST(WholeText, LibraryExampleProgram) {
  const std::string c = FixtureText("zran.c");
  ASSERT_GT(c.size(), 10000u) << "fixture zran.c missing";
  const RoadResult r = TranslateC(WithDirectivesCommentedOut(c), false,
                                  {{"FILE", "File"}, {"z_stream", "TZStream"}, {"off_t", "Int64"}});
  ASSERT_EQ(r.status, StatusSuccess) << "line " << r.line << ", column " << r.column;
  EXPECT_TRUE(DefaultMarks(r.pascal).empty()) << testing::PrintToString(DefaultMarks(r.pascal));
  const std::string expected = FixtureText("zran.pas");
  ASSERT_FALSE(expected.empty()) << "fixture zran.pas, the reviewed Pascal text, missing";
  EXPECT_PASCAL(expected, r.pascal);
}

}  // namespace
