// The road with the program's own tables: a clean translation says so, an
// error marks its place and keeps the earlier result.
#include "c_road.h"

namespace {

TEST(CRoad, CleanParseAndSyntaxError) {
  RoadResult ok = TranslateC("int a;\r\n");
  EXPECT_EQ(ok.status, StatusSuccess);
  EXPECT_FALSE(ok.error);
  EXPECT_FALSE(ok.pascal.empty());

  RoadResult bad = TranslateC("int a;\r\nint b c;\r\n");
  EXPECT_EQ(bad.status, StatusError);
  EXPECT_TRUE(bad.error);
  EXPECT_EQ(bad.line, 2);
}

TEST(CRoad, VisibleShowsLineEndsAndTrailingBlanks) {
  EXPECT_EQ(Visible("a \r\nb  "), "a\xC2\xB7\\r\\n\nb\xC2\xB7\xC2\xB7");
  EXPECT_EQ(Visible("a b"), "a b");
}

}  // namespace
