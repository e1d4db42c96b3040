// Pass 1: the source reader, directive lines, comments and code re-flow,
// checked byte for byte on the working file NAME.$$$ it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumbPars.h"
#include "LumbTestSupport.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

// The 20 lines of the opening text that NAME.~PA holds before pass 1.
constexpr std::size_t OpeningLines = 20;

// The two texts are kept apart because pass 1 sends its output to two files: converted code,
// directives and comments go to one, and the lines of a protected stretch go straight to the unit.
struct Pass1Output {
  std::string temp;      // NAME.$$$
  std::string verbatim;  // what pass 1 added to NAME.~PA after the opening text
};

// Runs one conversion up to the end of pass 1 with engine e and returns
// what pass 1 wrote; the working files are removed afterwards.
Pass1Output RunPass1(LumbEngine& e, const std::string& header) {
  ScratchDir dir;
  WriteBytes(dir / "T.h", header);
  e.Clock = FixedClock;
  e.StartConversion(dir / "T.h", false);
  // This is an EXPECT and not an ASSERT because GoogleTest's ASSERT macros return without a value
  // and so do not compile in a function that returns a Pass1Output.
  EXPECT_TRUE(e.OpenConversionFiles());
  // The opening text must be written before pass 1 runs: protected stretches are appended to the
  // same unit file, and the split below counts on the opening lines standing in front of them.
  e.WriteUnitHeader();
  e.PreprocessLine();
  // Both files are closed before they are read back, so the comparison sees the finished text.
  e.TempFile.Close();
  e.Output.Close();
  Pass1Output out;
  out.temp = ReadBytes(dir / "T.$$$");
  const std::vector<std::string> unitLines = SplitCrLf(ReadBytes(dir / "T.~PA"));
  EXPECT_GE(unitLines.size(), OpeningLines);
  // The min keeps the range valid when the unit has fewer lines than the opening text should have.
  // The EXPECT_GE above only records that failure and goes on, so without the min the start
  // iterator would lie past the end. With it, verbatim is simply empty.
  out.verbatim = CrLf({unitLines.begin() + std::min(OpeningLines, unitLines.size()), unitLines.end()});
  // Both files have to be read before this call, since it removes them. The check after it holds
  // the engine to that: T.h must be the one file left in the folder.
  e.AbandonConversion();
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"T.h"}) << "working files left behind";
  return out;
}

// A new engine for each call means that no comment or marker state from an earlier header can
// reach the result. Tests about what survives between conversions call RunPass1 with an engine of
// their own.
std::string Pass1(const std::string& header) {
  LumbEngine e;
  return RunPass1(e, header).temp;
}

// A comment line as pass 1 writes it: mark, text, and " }" ending in
// column 78 (directly after a text of more than 74 characters).
std::string CommentLine(const std::string& mark, const std::string& text) {
  // The sizes are unsigned, so the comparison comes first: 74 minus a longer text would wrap to a
  // huge count. For a text of 17 characters the padding is 57, and mark 2 + 17 + 57 + closing 2
  // gives column 78.
  const std::size_t pad = text.size() < 74 ? 74 - text.size() : 0;
  return mark + text + std::string(pad, ' ') + " }\r\n";
}

// One row of a table test. The name serves only the failure message, the header is the source
// given to pass 1, and temp is the exact text expected in the working file, line ends and trailing
// blanks included.
struct Case {
  const char* name;
  std::string header;
  std::string temp;
};

// EXPECT lets the remaining rows run after one fails, and each row gets its own engine through
// Pass1, so the order of rows does not matter.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(Pass1(c.header), c.temp) << c.name << "\nheader: " << c.header;
}

TEST(Pass1Test, CommentLineIsClosedInColumn78) {
  // Spelled out once: 17 characters of text, 57 blanks, " }".
  EXPECT_EQ(Pass1("// a line comment\n"), "{/// a line comment" + std::string(57, ' ') + " }\r\n");
  // This ties the helper to the same spelled-out text, so that later tests can rely on CommentLine
  // instead of counting blanks.
  EXPECT_EQ(CommentLine("{/", "// a line comment"), "{/// a line comment" + std::string(57, ' ') + " }\r\n");

  // The three lengths lie around the padding limit of 74. With 73 characters one blank of padding
  // joins the one in the closing \" }\"; with 74 there is no padding, and the brace is still in
  // column 78.
  const std::string t73 = "//" + std::string(71, 'x');
  const std::string t74 = "//" + std::string(72, 'x');
  const std::string t75 = "//" + std::string(73, 'x');
  EXPECT_EQ(Pass1(t73), "{/" + t73 + "  }\r\n");
  EXPECT_EQ(Pass1(t74), "{/" + t74 + " }\r\n");
  EXPECT_EQ(Pass1(t75), "{/" + t75 + " }\r\n");
  // Past the limit nothing is cut and the line grows instead: 2 for the mark, 75 of text and 2 for
  // the closing make 79 characters, plus CR LF.
  EXPECT_EQ(Pass1(t75).size(), 79u + 2u);
}

// In the expected texts a semicolon brings a line break, while the end of a source line becomes a
// blank. That is why \"int a;\" and its line end give \"int a;\", CR LF and one blank, which then
// stands in front of the next code. A header without a final line end gives the same. An empty
// source line writes a bare CR LF, so the code after it starts in the first column.
TEST(Pass1Test, ReaderAndMarkers) {
  ExpectCases({
      {"two declarations", "int a;\nint b;\n", "int a;\r\n int b;\r\n "},
      {"only empty lines", "\n\n\n", "\r\n\r\n\r\n"},
      {"blank lines count as empty", "  \t \n\n", "\r\n\r\n"},
      {"empty header", "", ""},
      {"no final line end", "int a;", "int a;\r\n "},
      {"CR LF and a lone CR", "int\r a;\r\nint b;\r\n", "int a;\r\n int b;\r\n "},
      {"Ctrl-Z ends the header mid-line", std::string("int a;\x1A") + "int b;\n", "int a;\r\n "},
      {"tabs become blanks, then normalized", "\tint\t\ta ;\t\n", "int a ;\r\n "},
      {"pointer words", "LPSTR PTR p;\n", "LPSTR* p;\r\n "},
      {"bytes from 128 up are no blanks", "\xA0int \xFF;\xA0\n", "\xA0int \xFF;\r\n\xA0 "},
      {"markers hide the stretch", "__ORVEN_LUMBRIK_STOP\n{ verbatim }\n__ORVEN_LUMBRIK_START\nint a;\n",
       "int a;\r\n "},
      {"marker with a trailing blank is code", "__ORVEN_LUMBRIK_STOP \nint a;\n", "__ORVEN_LUMBRIK_STOP int a;\r\n "},
      {"marker with a trailing tab is code", "__ORVEN_LUMBRIK_STOP\t\n", "__ORVEN_LUMBRIK_STOP "},
      {"marker with a leading tab is code", "\t__ORVEN_LUMBRIK_START\n", "__ORVEN_LUMBRIK_START "},
      {"start marker while converting is dropped", "__ORVEN_LUMBRIK_START\nint a;\n", "int a;\r\n "},
      {"lower-case marker is code", "__orven_lumbrik_stop\nint a;\n", "__orven_lumbrik_stop int a;\r\n "},
      {"directive after pending code", "int a\n#define X\n", "int a {$DEFINE X}\r\n"},
      {"empty line ends pending code", "int a\n\nint b;\n", "int a \r\nint b;\r\n "},
  });
}

TEST(Pass1Test, ProtectedStretchGoesToTheUnitWithTabsAsBlanks) {
  LumbEngine e;
  // In the stretch a tab turns into one blank, but runs of blanks and trailing blanks stay, the
  // empty line stays, and the #define is copied unconverted. The second stop marker, met while
  // already copying, appears in neither output.
  const Pass1Output out =
      RunPass1(e,
               "int a;\n__ORVEN_LUMBRIK_STOP\n{ verbatim Pascal text }\n\tx  :=\t1;  \n\n#define NOT_CONVERTED 1\n"
               "__ORVEN_LUMBRIK_STOP\n__ORVEN_LUMBRIK_START\nint b;\n");
  EXPECT_EQ(out.verbatim, CrLf({"{ verbatim Pascal text }", " x  := 1;  ", "", "#define NOT_CONVERTED 1"}));
  EXPECT_EQ(out.temp, "int a;\r\n int b;\r\n ");
  EXPECT_EQ(SplitCrLf(out.temp).at(1), " int b;") << "converting again after the start marker, up to the end";

  LumbEngine open;
  // The last line has no line end in the header, yet it is written to the unit with CR LF.
  const Pass1Output unterminated = RunPass1(open, "__ORVEN_LUMBRIK_STOP\nlast line");
  EXPECT_EQ(unterminated.verbatim, CrLf({"last line"}));
  EXPECT_EQ(unterminated.temp, "");
  EXPECT_EQ(SplitCrLf(unterminated.verbatim).back(), "last line") << "without a start marker, copying up to the end";
}

TEST(Pass1Test, LongLineIsConvertedFromItsFirst255Characters) {
  // The line is 300 characters long, so 255 of them are \"// \" and 252 of the x's. The other 45
  // are dropped and do not spill into the next line, which is why \"int a;\" still converts as
  // code.
  const std::string text = "// " + std::string(297, 'x');
  EXPECT_EQ(Pass1(text + "\nint a;\n"), "{/" + text.substr(0, 255) + " }\r\nint a;\r\n ");
}

// A directive line ends in CR LF without the trailing blank that code leaves. The first # on the
// line decides: if a known keyword follows it directly, the directive is written even when the #
// stands in a comment or after code. Otherwise the whole line is put in braces, as in \"a#b
// #define X\", where the first # is followed by b.
TEST(Pass1Test, Directives) {
  auto line = [](const std::string& s) { return s + "\r\n"; };
  ExpectCases({
      {"ifndef", "#ifndef _SAMPLE_H", line("{$IFNDEF _SAMPLE_H}")},
      {"define without value", "#define _SAMPLE_H", line("{$DEFINE _SAMPLE_H}")},
      {"include", "#include <windows.h>", line("{$INCLUDE <windows.h>}")},
      {"include alone", "#include", line("{$INCLUDE }")},
      {"ifdef", "#ifdef  WIN32 ", line("{$IFDEF WIN32}")},
      {"if defined()", "#if defined(WIN32)", line("{$IFDEF WIN32}")},
      {"if !defined( )", "#if !defined( X )", line("{$IFNDEF X }")},
      {"if defined without parentheses", "#if defined X", line("{$IFDEF X}")},
      {"plain if", "#if WINVER >= 0x0400", line("{$IFDEF WINVER >= 0x0400}")},
      {"elif !defined", "#elif !defined(WIN16)", line("{$ELSE WIN16}")},
      {"elif defined", "#elif defined(A) && B", line("{$ELSE A && B}")},
      {"elif plain", "#elif X > 2", line("{$ELSE X > 2}")},
      {"else", "#else", line("{$ELSE}")},
      {"else with text", "#else /* not WIN32 */", line("{$ELSE /* not WIN32*/}")},
      {"elif on a line that also holds #else", "#elif X #else", line("{ #elif X #else }")},
      {"endif", "#endif", line("{$ENDIF}")},
      {"endif with comment", "#endif /* WIN32 */", line("{$ENDIF /* WIN32*/}")},
      {"unknown keyword", "#pragma pack(1)", line("{ #pragma pack(1) }")},
      {"blank after #", "#  define X", line("{ # define X }")},
      {"text in front of #", "x = #undef Y", line("{ x = #undef Y }")},
      {"directive in a line comment", "// see #define X", line("{$DEFINE X}")},
      {"first # decides", "int x; // see #include", line("{$INCLUDE }")},
      {"keyword not at first #", "a#b #define X", line("{ a#b #define X }")},
  });
}

TEST(Pass1Test, DefineConstants) {
  // Each constant line starts with this same prefix, so the rows spell out just the part that
  // differs.
  auto line = [](const std::string& s) { return "{} const " + s + "\r\n"; };
  // The semicolon goes where the value's first blank was, and the rest of the line follows it, a
  // comment being put in braces. A single suffix letter after a digit is dropped, so 0x10L gives
  // $10 and 1.5F gives 1.5. Two letters stay, as in 10UL, and the F digits of 0xFF are not taken
  // for a suffix. A u goes after a capital F digit but stays after a lower-case one.
  ExpectCases({
      {"trailing line comment", "#define MAX_NAME 32 // longest name", line("MAX_NAME = 32; {// longest name}")},
      {"hex", "#define WM_USER 0x0400", line("WM_USER = $0400;")},
      {"hex with F digits", "#define MASK 0xFF", line("MASK = $FF;")},
      {"hex capital X", "#define MASK 0XFF", line("MASK = $FF;")},
      {"hex with L", "#define FLAG 0x10L", line("FLAG = $10;")},
      {"hex F then u", "#define M 0x1Fu", line("M = $1F;")},
      {"lower hex digit before u", "#define M 0x1fu", line("M = $1fu;")},
      {"float F", "#define RATIO 1.5F", line("RATIO = 1.5;")},
      {"float f before block comment", "#define FL 2.0f /* two */", line("FL = 2.0; {/* two*/}")},
      {"two suffix letters", "#define BIG 10UL", line("BIG = 10UL;")},
      {"value ends at its first blank", "#define X (A | B)", line("X = (A; | B)")},
      {"name as value", "#define API WINAPI", line("API = WINAPI;")},
      {"word after a digit", "#define V 2LOW", line("V = 2LOW;")},
      {"string", "#define S \"a b\"", line("S = \"a; b\"")},
      {"block comment before line comment", "#define A 1 /* x // y */", line("A = 1; {/* x // y*/}")},
      {"line comment before block comment", "#define A 1 // x /* y", line("A = 1; {// x /* y}")},
      {"blanks collapsed", "#define   A    7", line("A = 7;")},
  });
}

TEST(Pass1Test, DefineFromA255CharacterLineKeepsItsEnd) {
  // The rewriting adds five characters to what follows "#define", which is
  // at most 247 characters long, so nothing is lost at the end.
  const std::string comment = "//" + std::string(241, 'c');
  // \"#define N 1 \" has 12 characters and the comment 243, together 255. The 247 after \"#define
  // \" grow to 252 with \"= \", the semicolon and the two braces. The assertion below keeps the
  // test at this boundary if the text is edited.
  const std::string header = "#define N 1 " + comment;
  ASSERT_EQ(header.size(), 255u);
  EXPECT_EQ(Pass1(header + "\n"), "{} const N = 1; {" + comment + "}\r\n");
}

TEST(Pass1Test, CommentsAndCodeReflow) {
  ExpectCases({
      {"line comment", "// a line comment", CommentLine("{/", "// a line comment")},
      {"block comment over three lines", "/* Sample header\nsecond line of the comment\nend */",
       CommentLine("{+", "// Sample header") + CommentLine("{-", "second line of the comment") +
           CommentLine("{=", "end")},
      {"one-line block comment", "/* one line */\nint a;", CommentLine("{+", "// one line*/") + "int a;\r\n "},
      {"code after a comment that starts the line stays in the comment", "/* a */ int z;\nint b;",
       CommentLine("{+", "// a*/ int z;") + "int b;\r\n "},
      {"declaration over two lines", "int FAR PASCAL Add(int a,\nint b);", "int FAR PASCAL Add(int a, int b);\r\n "},
      {"struct broken at ; { }", "typedef struct tagX { int a; char name[ 20 ]; } X;",
       "typedef struct tagX {\r\nint a;\r\nchar name[20];\r\n}\r\nX;\r\n "},
      {"blanks in brackets", "char a[ 2 ] [ 3 ];", "char a[2] [3];\r\n "},
      {"line comment after code", "int x; // note", "int x;\r\n "},
      {"block comment after code over lines", "int x; /* start\n middle\n end */ int y;",
       "int x;\r\n " + CommentLine("{-", " start") + CommentLine("{-", "middle") + "int y;\r\n "},
      {"block comment after code on one line", "int y; /* adds */", "int y;\r\n " + CommentLine("{=", " adds")},
      {"comment after unfinished code", "x = 1 /* set */", "x = 1 " + CommentLine("{=", " set")},
      {"// cuts before the block comment is scanned", "/* see a//b */\nmore\nend */",
       CommentLine("{+", "// see a") + CommentLine("{-", "more") + CommentLine("{=", "end")},
      {"directive inside a block comment", "/* start\n#1 note\nend */",
       CommentLine("{+", "// start") + "{ #1 note }\r\n" + CommentLine("{=", "end")},
      {"line comment inside a block comment", "/* a\n// b */\nc */",
       CommentLine("{+", "// a") + CommentLine("{/", "// b*/") + CommentLine("{=", "c")},
      {"two comments on one line", "int a; /* x */ int b; /* y */",
       "int a;\r\n  int b;\r\n " + CommentLine("{=", " y")},
      {"comment text before */ is dropped", "/* a\nb */ int c; /* d\ne */",
       CommentLine("{+", "// a") + " int c;\r\n " + CommentLine("{-", " d") + CommentLine("{=", "e")},
      {"unclosed comment runs to the end", "/* open\nint a;",
       CommentLine("{+", "// open") + CommentLine("{-", "int a;")},
  });
}

TEST(Pass1Test, ConversionStartsWithCommentAndMarkerStateReset) {
  ScratchDir dir;
  // One engine is used for the whole test on purpose: what carries over from one conversion to the
  // next can be seen only on the same object.
  LumbEngine e;
  e.Clock = FixedClock;
  // One anonymous enumeration: the counter stands at 1.
  WriteBytes(dir / "enum.h", "typedef enum { A } E;\n");
  ASSERT_EQ(e.ConvertHeader(dir / "enum.h", false), ResultConverted);
  ASSERT_NE(ReadBytes(dir / "ENUM.PAS").find("\r\n  _1 = (\r\n"), std::string::npos);

  // A header that ends inside a comment and inside a protected stretch.
  const Pass1Output open = RunPass1(e, "int a;\n/* never closed\n__ORVEN_LUMBRIK_STOP\nkept\n");
  // Nothing follows the {+ line because the stop marker is obeyed even inside the open comment,
  // and the line after it goes to the unit.
  EXPECT_EQ(open.temp, "int a;\r\n " + CommentLine("{+", "// never closed")) << "no closing {= line";
  EXPECT_EQ(open.verbatim, CrLf({"kept"})) << "still copying at the end";
  const Pass1Output next = RunPass1(e, "int b; /* c */\n");
  // The same header through a new engine gives the reference. Had the open comment carried over,
  // \"int b;\" would come out as comment text; had the copying carried over, it would stand in
  // verbatim and temp would be empty.
  EXPECT_EQ(next.temp, Pass1("int b; /* c */\n"));
  EXPECT_EQ(next.temp, "int b;\r\n " + CommentLine("{=", " c"));
  EXPECT_EQ(next.verbatim, "");

  // The anonymous enum counter counts on across conversions.
  WriteBytes(dir / "again.h", "typedef enum { A } E;\n");
  ASSERT_EQ(e.ConvertHeader(dir / "again.h", false), ResultConverted);
  // The headers converted in between hold no enumeration, so the next number is 2. A reset along
  // with the comment and marker state would give _1 again.
  EXPECT_NE(ReadBytes(dir / "AGAIN.PAS").find("\r\n  _2 = (\r\n"), std::string::npos) << ReadBytes(dir / "AGAIN.PAS");
}

}  // namespace
