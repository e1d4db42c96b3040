// The Pascal text of C constants and expressions through the whole road.
#include "text_cases.h"

namespace {

// Translates one C expression per row with TranslateExpression and compares the result with the
// row's Pascal text wrapped by IfStatement, so the tables hold the bare expression and not the
// statement around it. A single test body serves all the suites, which differ only in their rows:
// constants and strings first, then operators by kind, then type names. Rows share no state and
// can be run alone or in any order.
class ExpressionText : public testing::TestWithParam<TextCase> {};

// Needed because std::string(n, c) repeats only a single byte, while the euro sign takes three:
// 300 of them are 900 bytes, and the 255 that are kept are 765. A count of zero or less gives an
// empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Rows carry no names, so GoogleTest numbers them from 0 within their suite. A row put in the
// middle shifts the numbers of those after it.
TEST_P(ExpressionText, GivesItsPascalText) {
  const TextCase& tc = GetParam();
  ExpectText(TranslateExpression(tc.c), IfStatement(tc.pascal));
}

// The case tables keep one case a line, the way they read best.
// clang-format off
// ---- constants and string literals ------------------------------------------

INSTANTIATE_TEST_SUITE_P(Integers, ExpressionText, testing::Values(
  TextCase{"0x1FuL", "$1F"},
  TextCase{"0XAB", "$AB"},
  TextCase{"0x1Fu", "$1F"},
  TextCase{"0xffffffffLu", "$ffffffff"},
  TextCase{"017", "15"},
  TextCase{"0", "0"},
  TextCase{"017L", "15"},
  TextCase{"017uL", "15"},
  TextCase{"037777777777", "-1"},
  TextCase{"040000000000", "0"},
  TextCase{"017777777777", "2147483647"},
  TextCase{"020000000000", "-2147483648"},
  TextCase{"12UL", "12"},
  TextCase{"12lu", "12"},
  TextCase{"12", "12"}));

// Only the suffix letter goes; the digits stay as written, including a missing fraction or whole
// part: "2.F" gives "2." and ".5" stays ".5".
INSTANTIATE_TEST_SUITE_P(Floats, ExpressionText, testing::Values(
  TextCase{"1.5f", "1.5"},
  TextCase{"1.5e3f", "1.5e3"},
  TextCase{"1E5L", "1E5"},
  TextCase{"1.", "1."},
  TextCase{"2.F", "2."},
  TextCase{".5", ".5"},
  TextCase{"1.5e-3", "1.5e-3"}));

// Octal and hexadecimal escapes take different roads. Octal gives "#" and the full decimal value:
// \777 is 7*64 + 7*8 + 7, so #511. Hexadecimal gives the character itself after reduction modulo
// 256: \x141 is 321, less 256 is 65, so 'A'.
INSTANTIATE_TEST_SUITE_P(Characters, ExpressionText, testing::Values(
  TextCase{"'a'", "'a'"},
  TextCase{"L'a'", "'a'"},
  TextCase{"'\\n'", "'\\n'"},
  TextCase{"'ab'", "'ab'"},
  TextCase{"'\\101'", "#65"},
  TextCase{"'\\0'", "#0"},
  TextCase{"L'\\12'", "#10"},
  TextCase{"'\\777'", "#511"},
  TextCase{"'\\x41'", "'A'"},
  TextCase{"'\\x4a'", "'J'"},
  TextCase{"'\\x7E'", "'~'"},
  TextCase{"'\\X41'", "'A'"},
  TextCase{"L'\\x41'", "'A'"},
  TextCase{"'\\x141'", "'A'"},
  // Codes 128 to 255 give their character as the pane's UTF-8 text.
  TextCase{"'\\xff'", "'\303\277'"},
  TextCase{"'\\xe9'", "'\303\251'"},
  TextCase{"'\\x80'", "'\302\200'"},
  TextCase{"'\\x17f'", "'\177'"},
  TextCase{"'\\x27'", "'''"},
  // A value of 0 modulo 256 gives #0: no NUL byte in the Pascal text.
  TextCase{"'\\x0'", "#0"},
  TextCase{"'\\x100'", "#0"},
  TextCase{"L'\\x00'", "#0"}));

// The rows of 254, 255 and 256 characters stand on both sides of the limit: the first two come
// through whole and the third loses its final y. Adjacent literals stay separate pieces joined by
// " + ", an empty one included.
INSTANTIATE_TEST_SUITE_P(Strings, ExpressionText, testing::Values(
  TextCase{"\"ab\"", "'ab'"},
  TextCase{"L\"ab\"", "'ab'"},
  TextCase{"\"it's\"", "'it's'"},
  TextCase{"\"a\\n\\\"b\"", "'a\\n\\\"b'"},
  TextCase{"\"ab\" \"cd\"", "'ab' + 'cd'"},
  TextCase{"\"a\" \"\" \"c\"", "'a' + '' + 'c'"},
  TextCase{"\"\"", "''"},
  TextCase{"\"" + std::string(254, 'x') + "\"", "'" + std::string(254, 'x') + "'"},
  TextCase{"\"" + std::string(255, 'x') + "\"", "'" + std::string(255, 'x') + "'"},
  TextCase{"\"" + std::string(255, 'x') + "y\"", "'" + std::string(255, 'x') + "'"},
  TextCase{"\"" + std::string(300, 'z') + "\"", "'" + std::string(255, 'z') + "'"},
  // The cut counts characters: e-acute as the 255th keeps both its bytes,
  // and 300 euro signs keep 255.
  TextCase{"\"" + std::string(254, 'x') + "\303\251yz\"", "'" + std::string(254, 'x') + "\303\251'"},
  TextCase{"\"" + Repeat("\342\202\254", 300) + "\"", "'" + Repeat("\342\202\254", 255) + "'"}));

// ---- expressions --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(Postfix, ExpressionText, testing::Values(
  TextCase{"x", "x"},
  TextCase{"(x)", "(x)"},
  TextCase{"f()", "f"},
  TextCase{"f(a, b)", "f(a,b)"},
  TextCase{"f(g(1), \"s\")", "f(g(1),'s')"},
  TextCase{"p->next", "p^.next"},
  TextCase{"s.x[1][2]", "s.x[1,2]"},
  TextCase{"a[i][j]", "a[i,j]"},
  TextCase{"a[i][j][k]", "a[i,j,k]"},
  TextCase{"a[f(b[1])][j]", "a[f(b[1]),j]"},
  TextCase{"i++", "Inc(i)"},
  TextCase{"i--", "Dec(i)"}));

// In "*p->q" the arrow binds tighter than the star, so the first ^ of "p^.q^" comes from the arrow
// and the last from the star. The operand of sizeof keeps its own parentheses inside the added
// pair, hence "sizeof((x))".
INSTANTIATE_TEST_SUITE_P(Unary, ExpressionText, testing::Values(
  TextCase{"++i", "Inc(i) {ATTENTION!!! Prefix expression}"},
  TextCase{"--i", "Dec(i) {ATTENTION!!! Prefix expression}"},
  TextCase{"*p", "p^"},
  TextCase{"**p", "p^^"},
  TextCase{"&x", "@x"},
  TextCase{"!x", "not x"},
  TextCase{"~x", "not x"},
  TextCase{"-x", "-x"},
  TextCase{"+x", "+x"},
  TextCase{"*p->q", "p^.q^"},
  TextCase{"sizeof x", "sizeof(x)"},
  TextCase{"sizeof(x)", "sizeof((x))"}));

// Comparisons bring their own parentheses because Pascal ranks them below "and" and "or", the
// reverse of C's order for && and ||. They nest: "a < b == c" gives "((a < b) = c)". Other
// operators add none and keep those of the source.
INSTANTIATE_TEST_SUITE_P(TwoOperands, ExpressionText, testing::Values(
  TextCase{"a * b / c % d", "a * b / c mod d"},
  TextCase{"a + b - c", "a + b - c"},
  TextCase{"a << 1 >> 2", "a shl 1 shr 2"},
  TextCase{"a < b", "(a < b)"},
  TextCase{"a > b", "(a > b)"},
  TextCase{"a <= b", "(a <= b)"},
  TextCase{"a >= b", "(a >= b)"},
  TextCase{"a == b", "(a = b)"},
  TextCase{"a != b", "(a <> b)"},
  TextCase{"a < b == c", "((a < b) = c)"},
  TextCase{"a & b ^ c | d", "a and b xor c or d"},
  TextCase{"a && b || !c", "a and b or not c"},
  TextCase{"(a + b) * c", "(a + b) * c"}));

// A compound assignment writes its target twice, index list included: "a[i][j] += 1" gives "a[i,j]
// := a[i,j] + 1". Forms without a direct Pascal counterpart, the conditional and the comma, start
// with an ATTENTION mark.
INSTANTIATE_TEST_SUITE_P(AssignmentsAndOthers, ExpressionText, testing::Values(
  TextCase{"c ? a : b",
           "{ATTENTION!!! Logical Expression} if c then {argument} := a else {argument} := b"},
  TextCase{"a = 1, b = 2", "{ATTENTION!!! Comma expression}a := 1;\r\nb := 2"},
  TextCase{"x = y = 0", "x := y := 0"},
  TextCase{"x += 1", "x := x + 1"},
  TextCase{"x -= 1", "x := x - 1"},
  TextCase{"x *= y + 1", "x := x * y + 1"},
  TextCase{"x /= 2", "x := x / 2"},
  TextCase{"x %= 3", "x := x mod 3"},
  TextCase{"x <<= 2", "x := x shl 2"},
  TextCase{"x >>= 2", "x := x shr 2"},
  TextCase{"x &= m", "x := x and m"},
  TextCase{"x ^= m", "x := x xor m"},
  TextCase{"x |= m", "x := x or m"},
  TextCase{"a[i][j] += 1", "a[i,j] := a[i,j] + 1"}));

// Casts and sizeof of a type read the type name's text, which the
// declaration actions build.
INSTANTIATE_TEST_SUITE_P(TypeNames, ExpressionText, testing::Values(
  TextCase{"(void)f()", "{VOID}f"},
  TextCase{"(void)f(x)", "{VOID}f(x)"},
  TextCase{"(int)x", "Integer(x)"},
  TextCase{"sizeof(int)", "sizeof(Integer)"}));

// clang-format on

}  // namespace
