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

namespace {

// Where an error lands, as the pane shows it: 1-based line and column, the
// column just after the offending token in the pane's own text.
struct ErrorCase {
  std::string text;
  bool piece;
  std::vector<UserTypeRow> userTypes;
  int line, column;
};

void ExpectErrorsAt(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    RoadResult r = TranslateC(c.text, c.piece, c.userTypes);
    const std::string name = Visible(c.text) + (c.piece ? " (piece of code)" : "");
    EXPECT_EQ(r.status, StatusError) << name;
    EXPECT_TRUE(r.error) << name;
    EXPECT_EQ(r.line, c.line) << name;
    EXPECT_EQ(r.column, c.column) << name;
  }
}

const std::vector<UserTypeRow> kLong = {{"VeryLongTypeNameXYZ", "TV"}};
const std::vector<UserTypeRow> kShort = {{"T", "TT"}};

TEST(CRoad, ErrorCaretCountsTheUserTypeNamesAsTheyStandInThePane) {
  ExpectErrorsAt({
      // "5" ends at column 28: the placeholder is 7 shorter than the name.
      {"VeryLongTypeNameXYZ a; int 5;\r\n", false, kLong, 1, 29},
      // ... and 11 longer than "T".
      {"T b; int 5;\r\n", false, kShort, 1, 11},
      {"T b; T c; int 5;\r\n", false, kShort, 1, 16},
      // The offending token is the user type itself: just after its name.
      {"int a = VeryLongTypeNameXYZ;\r\n", false, kLong, 1, 28},
      {"int a = T;\r\n", false, kShort, 1, 10},
      // A later line, and a piece of code on its first and a later line.
      {"int a;\r\nT b; int 5;\r\n", false, kShort, 2, 11},
      {"T b; int 5;\r\n", true, kShort, 1, 11},
      {"int x;\r\nVeryLongTypeNameXYZ a; int 5;\r\n", true, kLong, 2, 29},
      // Names and placeholders on other lines change nothing.
      {"T a;\r\nint b c;\r\nT d;\r\n", false, kShort, 2, 8},
  });
}

TEST(CRoad, AnUnclosedCommentIsAnErrorAtItsStart) {
  ExpectErrorsAt({
      {"int a;\r\n/* unterminated comment\r\nint b;\r\n", false, {}, 2, 3},
      {"int a; /* open\r\n", false, {}, 1, 10},
      // The first "/*" opens it; a second inside is part of the comment.
      {"int a;\r\n  /* one /* two\r\n", false, {}, 2, 5},
      // Closed comments and line comments before it are passed over.
      {"int a; /* c */ // d /*\r\n /**/ /* open\r\n", false, {}, 2, 9},
      // A declaration left open before it: the comment is the cause.
      {"int a /* open\r\n", false, {}, 1, 9},
      // In a piece of code the wrapper's closing brace is inside it.
      {"x = 1; /* open\r\n", true, {}, 1, 10},
      {"VeryLongTypeNameXYZ a; /* open\r\n", false, kLong, 1, 26},
  });

  // The Pascal pane gets what was translated before the comment.
  EXPECT_EQ(TranslateC("int a;\r\n/* open\r\nint b;\r\n").pascal, TranslateC("int a;\r\n").pascal);

  // Comments that close translate as before.
  for (const char* text : {"int a; /* c */ int b;\r\n", "int a; // /* c\r\nint b;\r\n", "char *s = \"/*\";\r\n",
                           "int a; /* x\r\n y */\r\n"}) {
    RoadResult ok = TranslateC(text);
    EXPECT_EQ(ok.status, StatusSuccess) << text;
    EXPECT_FALSE(ok.error) << text;
  }
  EXPECT_EQ(TranslateC("int a; /* c */ int b;\r\n").pascal, TranslateC("int a; int b;\r\n").pascal);
}

TEST(CRoad, ANulByteIsAnErrorAtItsLineNeverACut) {
  using namespace std::string_literals;
  ExpectErrorsAt({
      // Just after the NUL, as after any character that starts no token.
      {"int a;\0int b; x y z\r\n"s, false, {}, 1, 8},
      {"int a;\r\nint b;\0\r\nint c;\r\n"s, false, {}, 2, 8},
      // Inside a comment or a string literal too.
      {"int a; /* \0 */\r\n"s, false, {}, 1, 12},
      {"char *s = \"a\0b\";\r\n"s, false, {}, 1, 14},
      {"x = 1;\0\r\n"s, true, {}, 1, 8},
      {"T a;\0\r\n"s, false, kShort, 1, 6},
      // An error before the NUL is reported where it stands.
      {"int a b;\r\nint c;\0\r\n"s, false, {}, 1, 8},
  });
}

}  // namespace
