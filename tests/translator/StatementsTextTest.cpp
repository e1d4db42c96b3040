// The Pascal text of C statements, function definitions and translation
// units through the whole road.
#include "text_cases.h"

#include "CReduceActions.h"

using ctext::Contains;

namespace {

// ---- statements of a piece of code ---------------------------------------------

// A statement as a piece of code: the output is the statement's own text.
class StatementText : public testing::TestWithParam<TextCase> {};

TEST_P(StatementText, GivesItsPascalText) {
  const TextCase& tc = GetParam();
  ExpectText(TranslateC(tc.c, true), tc.pascal);
}

// The case tables keep one case a line, the way they read best.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Blocks, StatementText, testing::Values(
  TextCase{"{ }", "Begin end;\r\n"},
  TextCase{"{ {} break; }", "Begin \r\nBegin end;\r\nBreak;\r\nend;\r\n"},
  TextCase{"{} {}", "Begin end;\r\nBegin end;\r\n"}));

INSTANTIATE_TEST_SUITE_P(Control, StatementText, testing::Values(
  TextCase{"while (n) { }", "While n do \r\nBegin end;\r\n"},
  TextCase{"while (n) break;", "While n do \r\nBreak;\r\n"},
  TextCase{"do { } while (x < 10);", "Repeat Begin end;\r\nUntil not ((x < 10));\r\n"},
  TextCase{"do continue; while (f(x));", "Repeat Continue;\r\nUntil not (f(x));\r\n"},
  TextCase{"if (a) { }", "if a then \r\nBegin end;\r\n"},
  // The then-part loses its last three characters: ";" CR LF of a
  // statement, the ";" and line break of a block, whose "end" stays.
  TextCase{"if (a) break; else continue;", "if a then \r\nBreak\r\nelse \r\nContinue;\r\n"},
  TextCase{"if (a) { } else { }", "if a then \r\nBegin end\r\nelse \r\nBegin end;\r\n"},
  // An else belongs to the innermost if.
  TextCase{"if (a) if (b) break; else continue;",
           "if a then \r\nif b then \r\nBreak\r\nelse \r\nContinue;\r\n"},
  TextCase{"if (a) if (b) break; else continue; else {}",
           "if a then \r\nif b then \r\nBreak\r\nelse \r\nContinue\r\nelse \r\nBegin end;\r\n"},
  // A switch body without a case label keeps its block.
  TextCase{"switch (x) { }", "case x of \r\nBegin end;\r\n"},
  TextCase{"switch (x) { break; }", "case x of \r\nBegin \r\nBreak;\r\nend;\r\n"},
  TextCase{"continue;", "Continue;\r\n"},
  TextCase{"break;", "Break;\r\n"}));

// Statements whose text runs through expression-opt, labels, tag names or
// declarations, which the declaration actions build.
INSTANTIATE_TEST_SUITE_P(ThroughDeclarations, StatementText, testing::Values(
  TextCase{"x = 1;", "x := 1;\r\n"},
  TextCase{";", ";\r\n"},
  TextCase{"if (a) x = 1; else y = 2;", "if a then \r\nx := 1\r\nelse \r\ny := 2;\r\n"},
  TextCase{"if (a) { x = 1; } else y = 2;",
           "if a then \r\nBegin \r\nx := 1;\r\nend\r\nelse \r\ny := 2;\r\n"},
  TextCase{"if (a) ; else y = 2;", "if a then \r\n\r\nelse \r\ny := 2;\r\n"},
  TextCase{"do x++; while (x < 10);", "Repeat Inc(x);\r\nUntil not ((x < 10));\r\n"},
  TextCase{"while (n) n--;", "While n do \r\nDec(n);\r\n"},
  TextCase{"for (i = 0; i < n; i++) s += i;",
           "begin \r\ni := 0;\r\nwhile (i < n) do begin\r\ns := s + i;\r\nInc(i);\r\nend;\r\nend;\r\n"},
  TextCase{"for (;;) x();", "begin \r\n;\r\nwhile  do begin\r\nx;\r\n;\r\nend;\r\nend;\r\n"},
  TextCase{"goto done;", "GoTo done;\r\n"},
  TextCase{"done: x = 1;", "done:\r\nx := 1;\r\n"},
  TextCase{"return;", "Begin\r\nResult := ;\r\nExit;\r\nend;\r\n"},
  TextCase{"return a + b;", "Begin\r\nResult := a + b;\r\nExit;\r\nend;\r\n"},
  TextCase{"{ int i; }", "Var \r\ni:Integer;\r\nBegin end;\r\n"},
  TextCase{"{ int i; i = 0; }", "Var \r\ni:Integer;\r\n\r\nBegin\r\ni := 0;\r\nend;\r\n"},
  TextCase{"{ int i; char c; }", "Var \r\ni:Integer;\r\nc:Char;\r\nBegin end;\r\n"},
  TextCase{"f(x);", "f(x);\r\n"},
  TextCase{"(void)f(x);", "{VOID}f(x);\r\n"}));

// A switch becomes a case statement assembled from its labels' marks.
INSTANTIATE_TEST_SUITE_P(Switch, StatementText, testing::Values(
  TextCase{"switch (x) { case 1: a = 1; break; default: b(); }",
           "case x of \r\n\r\n1:begin {case}\r\na := 1;\r\nBreak;\r\nend;\r\nelse Begin\r\nb;\r\n\r\n"
           "end;\r\nend;\r\n"},
  TextCase{"case 2: case 3: b();", "end;\r\n2,3:begin {case}\r\nb;\r\n"},
  TextCase{"switch (x) { case 1: case 2: case 3: y(); }",
           "case x of \r\n\r\n1,2,3:begin {case}\r\ny;\r\nend;\r\n"},
  TextCase{"default: b();", "end;\r\nelse Begin\r\nb;\r\n\r\nend;\r\n"},
  // A switch nested under a case label stays whole: the inner text begins
  // with "case", not with "end;".
  TextCase{"switch (x) { case 1: switch (y) { case 2: z(); } }",
           "case x of \r\n\r\n1:begin {case}\r\ncase y of \r\n\r\n2:begin {case}\r\nz;\r\nend;\r\nend;\r\n"},
  // "{case}" in a string under a label is no label of its own.
  TextCase{"case 1: s = \"{case}\";", "end;\r\n1:begin {case}\r\ns := '{case}';\r\n"},
  TextCase{"case 1: { case 2: y(); }",
           "end;\r\n1:begin {case}\r\nBegin \r\nend;\r\n2:begin {case}\r\ny;\r\nend;\r\n"},
  // A body that does not begin with a label but holds "Begin " CR LF "end;"
  // further on still loses its first 12 characters.
  TextCase{"switch (x) { while (y) { case 1: z(); } }",
           "case x of \r\ne y do \r\nBegin \r\nend;\r\n1:begin {case}\r\nz;\r\nend;\r\nend;\r\n"}));

// ---- function definitions and translation units --------------------------------

// A full unit: the output is the whole translation.
class UnitText : public testing::TestWithParam<TextCase> {};

TEST_P(UnitText, GivesItsPascalText) {
  const TextCase& tc = GetParam();
  const RoadResult r = TranslateC(tc.c, false);
  ExpectText(r, tc.pascal);
  EXPECT_EQ(PascalText, r.pascal);
}

INSTANTIATE_TEST_SUITE_P(FunctionDefinitions, UnitText, testing::Values(
  TextCase{"int add(int a, int b) { return a + b; }",
           "function add(a:Integer;b:Integer):Integer;\r\nBegin \r\nBegin\r\nResult := a + b;\r\n"
           "Exit;\r\nend;\r\nend;\r\n"},
  TextCase{"void test() { x = 1; }", "Procedure test(){{VOID}};\r\nBegin \r\nx := 1;\r\nend;\r\n"},
  TextCase{"int f(a, b) int a; char b; { }",
           "function f(a:Integer;b:Char ):Integer;\r\nBegin end;\r\n"},
  TextCase{"int g(a) { }", "function g(a):Integer;\r\nBegin end;\r\n"},
  TextCase{"h() { }", "Procedure h();\r\nBegin end;\r\n"},
  TextCase{"g(a) { }", "Procedure g(a);\r\nBegin end;\r\n"},
  TextCase{"f(a, b) int a; int b; { }", "Procedure f(a:Integer;b:Integer );\r\nBegin end;\r\n"},
  TextCase{"void v(a) int a; { }", "procedure v(a:Integer ){VOID};\r\nBegin end;\r\n"},
  TextCase{"static int s(a) int a; { }",
           "function s(a:Integer ):{STATIC} Integer;\r\nBegin end;\r\n"}));

INSTANTIATE_TEST_SUITE_P(TranslationUnits, UnitText, testing::Values(
  TextCase{"int x;", "x:Integer;\r\n"},
  TextCase{"int x; int y;", "x:Integer;\r\ny:Integer;\r\n"},
  TextCase{"int x; h() { }", "x:Integer;\r\nProcedure h();\r\nBegin end;\r\n"}));

// PascalText holds the external declarations completed before an error.
TEST(UnitText, ErrorKeepsTheDeclarationsCompletedBefore) {
  const RoadResult r = TranslateC("int x; int y; int z w;");
  EXPECT_EQ(r.status, StatusError);
  EXPECT_PASCAL("x:Integer;\r\ny:Integer;\r\n", r.pascal);
}

// PascalText holds the latest translation once its first translation-unit
// reduction has run.
TEST(UnitText, SecondTranslationReplacesTheFirst) {
  RoadView view;
  view.piece = true;
  view.cText = "break;";
  TranslateProc(view);
  view.cText = "continue;";
  TranslateProc(view);
  EXPECT_EQ(view.result.status, StatusSuccess);
  EXPECT_PASCAL("Continue;\r\n", view.result.pascal);
  EXPECT_FALSE(Contains(PascalText, "Break"));
}

// clang-format on

}  // namespace
