// The Pascal text of pointer, array, function and abstract declarators: in
// whole declarations, and alone for the old-style declarators of function
// definitions.
#include "text_cases.h"

namespace {

// Pins the Pascal wording of C declarators at two depths. Rows of the first three tables are
// complete C declarations and pass through CheckTextCase, so their expected text runs up to the
// semicolon and the line break. Rows of the last table are function definitions with old-style
// parameter lists; from these OldStyleDeclarator picks one captured declarator text, and that
// alone is compared. The tables are read-only and no case depends on another, so rows can be added
// in any order.
#define NL "\r\n"

// Two rows show when the result type gets its own colon: "int f(void);" gives
// "f({VOID}):Integer;", while "int *f(int a);" gives "f(a:Integer)^Integer;" because the parameter
// has already put a colon into the declarator text.
const NamedTextCase kNamed[] = {
    {"Name", "int x;", "x:Integer;" NL},
    {"PointerToPointer", "int **pp;", "pp^^:Integer;" NL},
    {"ParenthesisedName", "int (x);", "(x):Integer;" NL},
    {"ParenthesisedPointer", "int (*x);", "(x^):Integer;" NL},
    {"ParenthesesKept", "int ((k))();", "((k))():Integer;" NL},
    // A pointer's qualifier stands in front of the inner declarator.
    {"QualifiedPointer", "int * const p;", "{CONST} p^:Integer;" NL},
    {"QualifiedPointerToPointer", "int * const * p;", "{CONST} p^^:Integer;" NL},
    {"TwoQualifiers", "int *const *volatile h;", "{CONST} {CONST} h^^:Integer;" NL},
    // Functions: with a ":" in the declarator the type follows directly.
    {"EmptyParameterList", "int f();", "f():Integer;" NL},
    {"VoidParameterList", "int f(void);", "f({VOID}):Integer;" NL},
    {"TypedParameters", "int f(int a, char *b);", "f(a:Integer;b^:Char)Integer;" NL},
    {"FunctionReturningPointer", "int *f(int a);", "f(a:Integer)^Integer;" NL},
    {"PointerToFunction", "int (*fp)(int);", "(fp^)(Integer):Integer;" NL},
    {"PointerToFunctionInParentheses", "int (*(g))(int);", "((g)^)(Integer):Integer;" NL},
};

// A C size n becomes the range 0..n-1 with the size's text carried over and not calculated: N+1
// gives "0..N + 1-1". Among several dimensions an open one leaves its place empty, as in "[,
// 0..4-1]".
const NamedTextCase kArrays[] = {
    {"OpenArray", "int a[];", "a: array ofInteger;" NL},
    {"OpenArrayOfPointers", "char **argv[];", "argv: array of^^Char;" NL},
    {"Array", "int a[10];", "a: array [0..10-1] of Integer;" NL},
    {"ArrayOfPointers", "char *names[10];", "names: array [0..10-1] of ^Char;" NL},
    {"PointerToArray", "int (*x)[5];", "(x^): array [0..5-1] of Integer;" NL},
    {"SizeExpression", "int a[N+1];", "a: array [0..N + 1-1] of Integer;" NL},
    // Dimensions merge into one array.
    {"TwoDimensions", "int m[3][4];", "m: array [0..3-1, 0..4-1] of Integer;" NL},
    {"ThreeDimensions", "int c[2][3][4];", "c: array [0..2-1, 0..3-1, 0..4-1] of Integer;" NL},
    {"OpenFirstDimension", "int a[][4];", "a: array [, 0..4-1] of Integer;" NL},
};

// Each declarator stands as a parameter of f, which gives it a whole declaration to live in. The
// parameter's own colon is why the outer Integer follows the closing parenthesis directly.
// OpenArrayParameter does have a name, for contrast with the nameless rows.
const NamedTextCase kAbstract[] = {
    {"Pointer", "int f(int *);", "f(^:Integer)Integer;" NL},
    {"PointerWithQualifierOnly", "int f(const *);", "f(^:{CONST})Integer;" NL},
    {"QualifiedPointer", "int f(int *const);", "f({CONST}^:Integer)Integer;" NL},
    // The qualifier mark and the inner text are joined without a blank.
    {"QualifiedPointerToPointer", "int f(int *const *);", "f({CONST}^^:Integer)Integer;" NL},
    {"PointerToFunction", "int f(int (*)(int));", "f((^)(Integer):Integer)Integer;" NL},
    {"ParenthesisedPointer", "int f(int ((*)));", "f(((^)):Integer)Integer;" NL},
    {"ParenthesisedSuffix", "int f(int (()));", "f((()):Integer)Integer;" NL},
    {"Suffix", "int f(int ());", "f(():Integer)Integer;" NL},
    {"ArrayOfPointers", "int f(int *[3]);", "f(: array [0..3-1] of ^:Integer)Integer;" NL},
    {"OpenArrayParameter", "int f(int a[]);", "f(a: array of:Integer)Integer;" NL},
    {"PointerToPointerToArray", "int f(char (*(*))[2]);", "f(((^)^): array [0..2-1] of :Char)Integer;" NL},
};

class DeclaratorText : public testing::TestWithParam<NamedTextCase> {};
TEST_P(DeclaratorText, GivesItsPascalText) { CheckTextCase(GetParam()); }
// The prefixes keep the three tables apart: PointerToFunction, for one, is a row name in both
// kNamed and kAbstract. Within one table a name must stay unique.
INSTANTIATE_TEST_SUITE_P(Named, DeclaratorText, testing::ValuesIn(kNamed), TextCaseName);
INSTANTIATE_TEST_SUITE_P(Arrays, DeclaratorText, testing::ValuesIn(kArrays), TextCaseName);
INSTANTIATE_TEST_SUITE_P(Abstract, DeclaratorText, testing::ValuesIn(kAbstract), TextCaseName);

// --- Old-style function declarators, read alone ----------------------------

// The text of the outermost old-style function declarator, the last one
// reduced.
std::string OldStyleDeclarator(const std::string& c) {
  const std::vector<std::string> texts = CapturedTexts(c, {}, {292, 293, 294}, -1);
  // With nothing captured, back() would be undefined. The empty string instead fails the
  // comparison, since no row of kOldStyle expects an empty text.
  return texts.empty() ? std::string() : texts.back();
}

// The name ends up in the GoogleTest test name, so it may hold only letters, digits and
// underscores and must not repeat.
struct DeclaratorCase {
  std::string name;
  std::string c;
  std::string declarator;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DeclaratorCase. Failures then show the C source.
void PrintTo(const DeclaratorCase& c, std::ostream* os) { *os << c.c; }

// The expected text stops before the result type: "int *f(a, b)" gives "f(a,b)^" without Integer,
// and the array row ends in "of " with its blank, where the element type would follow.
const DeclaratorCase kOldStyle[] = {
    {"PointerToFunction", "int *f(a, b) int a; { }", "f(a,b)^"},
    {"Parenthesised", "int (f(a, b)) int a; { }", "(f(a,b))"},
    {"PointerWithSuffix", "int (*f(a))[3] int a; { }", "(f(a)^): array [0..3-1] of "},
    {"PointerWithParameters", "int (*g(a))(int) { }", "(g(a)^)(Integer)"},
    // Here the qualifier follows the inner text, with no blank.
    {"QualifiedPointer", "int *const f(a) { }", "f(a){CONST}^"},
    {"IdentifiersInSourceOrder", "f(a, b, c) { }", "f(a,b,c)"},
};

class OldStyleDeclaratorText : public testing::TestWithParam<DeclaratorCase> {};
TEST_P(OldStyleDeclaratorText, GivesItsPascalText) {
  const std::string declarator = OldStyleDeclarator(GetParam().c);
  EXPECT_PASCAL(GetParam().declarator, declarator);
}
// The name comes from a lambda because these rows are DeclaratorCase, not NamedTextCase.
INSTANTIATE_TEST_SUITE_P(OldStyle, OldStyleDeclaratorText, testing::ValuesIn(kOldStyle),
                         [](const testing::TestParamInfo<DeclaratorCase>& info) { return info.param.name; });

}  // namespace
