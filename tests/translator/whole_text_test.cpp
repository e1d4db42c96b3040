// Whole C texts through the road: one that holds every construct the
// grammar reaches without the typedef-name token, and a real example
// program of a library kept as a fixture with its reviewed Pascal text.
// Neither may hold a default mark "{n}": every production that the C token
// set reaches has its action.
#include <fstream>
#include <iterator>
#include <sstream>

#include "text_cases.h"

namespace {

// Every construct, the rarer forms included.
const char* const kEveryConstruct =
    "register x;\n"
    "const y = 1, z;\n"
    "static const struct s { int a; } const static v;\n"
    "const struct t { const a : 2, *b; const : 3; int : 4; } w;\n"
    "union u { char c; } volatile q;\n"
    "const enum e { A } r;\n"
    "enum e2 { B, C = 1 };\n"
    "enum { X } ex;\n"
    "enum e ee;\n"
    "struct s2;\n"
    "static struct s3;\n"
    "struct s static ss;\n"
    "struct { int a, b : 1; } anon;\n"
    "int static si, (*pp);\n"
    "typedef int ti;\n"
    "const static cs;\n"
    "static unsigned int su;\n"
    "struct s const sc;\n"
    "const volatile cv;\n"
    "plain() { }\n"
    "old0(a) int a; { }\n"
    "long const unsigned static extern register volatile int n;\n"
    "int f(register, register int *, register p, register *, const, const *, const c, static int,\n"
    "      static int *, static int x, int (*)(void), int [3], int [], char (*(*))[2], int (*[4]),\n"
    "      int (), int ((*)), int ([3]), int *const, int *const [], const volatile v, ...);\n"
    "int (*(g))(int);\n"
    "int *const *volatile h[2][3];\n"
    "int ((k))();\n"
    "static old1(a) int a; { }\n"
    "static int old1b(a) int a; { }\n"
    "static int old1c(a) { }\n"
    "int old2(a, b) { }\n"
    "int *old3(a) char a; { }\n"
    "register old4(a) { }\n"
    "register old5(a) int a; { }\n"
    "const old6(a) { }\n"
    "const old7(a) int a; { }\n"
    "int (*old8(a))(int) { }\n"
    "int *const old9(a) { }\n"
    "(old10)(a) { }\n"
    "(old11(a))() { }\n"
    "(old12(a)) { }\n"
    "static fn1() { }\n"
    "register fn2() { }\n"
    "const fn3() { }\n"
    "int (fn4)() { }\n"
    "static int fn5(void) { return; }\n"
    "void m(void) {\n"
    "    int a[] = { 1, { 2, 3 }, };\n"
    "    struct s x;\n"
    "    auto int au;\n"
    "    a = (int)sizeof(int) + sizeof(const) + sizeof(const *) + sizeof a + (char (*)[2])0 + sizeof(int *);\n"
    "    x.a = p->b, a++, a--, ++a, --a, &a, *a, +a, -a, ~a, !a;\n"
    "    a = b % c / d * e + f - g << h >> i < j > k <= l >= m == n != o & p ^ q | r && s || t ? u : v;\n"
    "    a = 1; a *= 2; a /= 3; a %= 4; a += 5; a -= 6; a <<= 7; a >>= 8; a &= 9; a ^= 10; a |= 11;\n"
    "    a = 0x1F + 017 + 1. + 1.5 + 1e3 + 'a' + '\\0' + '\\x41' + 5;\n"
    "    f(); f(1, 2)[3]; a = (b); a = (void)b;\n"
    "    puts(\"one\" \"two\"); puts(\"\");\n"
    "    ;\n"
    "    { }\n"
    "    { int q; }\n"
    "    { int q; q = 1; }\n"
    "    lab: goto lab;\n"
    "    switch (a) { case 1: break; default: continue; }\n"
    "    while (a) do a--; while (a);\n"
    "    for (;;) return;\n"
    "    for (a = 0; a < 3; a++) return a;\n"
    "    if (a) return a; else { }\n"
    "    if (a) a = 2;\n"
    "}\n";

TEST(WholeText, EveryConstructHasItsText) {
  const RoadResult r = TranslateC(kEveryConstruct);
  ASSERT_EQ(r.status, StatusSuccess) << "line " << r.line << ", column " << r.column;
  EXPECT_TRUE(DefaultMarks(r.pascal).empty()) << testing::PrintToString(DefaultMarks(r.pascal));
}

// A file of the fixtures folder, whole; empty when it does not exist.
std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(KESTROM_TEXT_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
