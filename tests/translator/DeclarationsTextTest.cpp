// The Pascal text of declarations, specifiers, struct, union and enum
// bodies, members, parameters, initializers and user types, each case a
// whole C text translated with "Piece of code" off.
#include "text_cases.h"

namespace {

#define NL "\r\n"
#define NOTE "{ATTENTION!!! must be moved to body text}" NL

const NamedTextCase kDeclarations[] = {
    // Basic type words, one fixed text each and not folded.
    {"Int", "int x;", "x:Integer;" NL},
    {"ShortIsByte", "short s; long l;", "s:Byte;" NL "l:Longint;" NL},
    {"UnsignedAlone", "unsigned x;", "x:{UNSIGNED};" NL},
    {"UnsignedLong", "unsigned long n;", "n:{UNSIGNED} Longint;" NL},
    {"LongLong", "long long n;", "n:Longint Longint;" NL},
    {"CharFloatDouble", "char c; float f; double d;", "c:Char;" NL "f:Real;" NL "d:Double;" NL},
    {"SignedVoid", "signed s; void *v;", "s:{SIGNED};" NL "v^:{VOID};" NL},
    // Qualifiers: volatile has the same mark as const.
    {"ConstPointer", "const int *p;", "p^:{CONST} Integer;" NL},
    {"VolatileIsConst", "volatile int y;", "y:{CONST} Integer;" NL},
    {"QualifierAfterType", "int const volatile q;", "q:Integer {CONST} {CONST};" NL},
    {"TwoQualifiers", "const volatile x;", "x:{CONST} {CONST};" NL ";" NL},
    // Later declarators of a list come first.
    {"ListReversed", "int x, y, z;", "z,y,x:Integer;" NL},
    // Storage classes: ":" without a test, even after an array part.
    {"StaticInt", "static int x;", "x:{STATIC} Integer;" NL},
    {"StorageClasses", "extern int e; auto int a; register int r;",
     "e:{EXTERN} Integer;" NL "a:{AUTO} Integer;" NL "r:{REGISTER} Integer;" NL},
    {"StorageAfterType", "int static const s;", "s:Integer {STATIC} {CONST};" NL},
    {"TypeWordsAfterStorage", "static unsigned int u;", "u:{STATIC} {UNSIGNED} Integer;" NL},
    {"StaticArray", "static int a[3];", "a: array [0..3-1] of :{STATIC} Integer;" NL},
    {"PlainArray", "int a[3];", "a: array [0..3-1] of Integer;" NL},
    {"Typedef", "typedef int T;", "T:{TYPEDEF} Integer;" NL},
    // Untyped declarations: one ";" line for each list step and one more.
    {"UntypedConst", "const x;", "x:{CONST};" NL ";" NL},
    {"UntypedStaticList", "static x, y;", "y,x:{STATIC};" NL ";" NL ";" NL},
    {"UntypedQualifiedStorage", "const static x;", "x:{CONST} {STATIC};" NL ";" NL},
    // Initializers: the declaration, then each assignment under its note,
    // in source order.
    {"StaticInitialised", "static int x = 5;", "x:{STATIC} Integer;" NL NOTE "x:=5;" NL},
    {"ListInitialised", "int x = 1, y = 2;", "y,x:Integer;" NL NOTE "x:=1;" NL NOTE "y:=2;" NL},
    {"ArrayInitialised", "int a[3] = {1, 2, 3};",
     "a: array [0..3-1] of Integer;" NL NOTE "a: array [0..3-1] of :=(1;2;3);" NL},
    {"NestedInitialiserTrailingComma", "int a[] = { 1, { 2, 3 }, };",
     "a: array ofInteger;" NL NOTE "a: array of:=(1;(2;3)),;" NL},
    {"UntypedInitialised", "const c = 1, d;", "d,c:{CONST};" NL NOTE "c:=1;" NL ";" NL ";" NL},
};

const NamedTextCase kRecords[] = {
    {"StructTagged", "struct s { int a; char b; };", "s: Record = " NL "a:Integer;" NL "b:Char;" NL "end;" NL},
    {"StructUntaggedVariable", "struct { int a; } v;", "v:Record = " NL "a:Integer;" NL "end" NL ";" NL},
    {"StructReference", "struct s x;", "x:s:Record;" NL},
    {"StructDeclaredOnly", "struct s;", "s:Record;" NL},
    {"Union", "union u { int a; float b; };", "u: {UNION} Record = " NL "a:Integer;" NL "b:Real;" NL "end;" NL},
    // The declarator is not written after a stored body.
    {"TypedefUntaggedStruct", "typedef struct { int a; } T;", "{TYPEDEF} Record = " NL "a:Integer;" NL "end" NL ";" NL},
    {"TypedefTaggedStruct", "typedef struct tag { int a; } T;",
     "{TYPEDEF} tag: Record = " NL "a:Integer;" NL "end;" NL},
    {"StoredRecordWithQualifiers", "static const struct s { int a; } const static v;",
     "{STATIC} {CONST} s: Record = " NL "a:Integer;" NL "end {CONST} {STATIC};" NL},
    {"RecordThenStorageClass", "struct s static ss;", "ss:s:Record {STATIC};" NL},
    {"RecordThenQualifier", "struct s const c;", "c:s:Record {CONST};" NL},
    {"StaticStructDeclaredOnly", "static struct s3;", "{STATIC} s3:Record;" NL},
    // An untyped member has no terminator.
    {"UntypedMember", "struct s { const x; int y; };", "s: Record = " NL "x:{CONST}y:Integer;" NL "end;" NL},
    {"MemberArray", "struct { char d[4]; } v;", "v:Record = " NL "d: array [0..4-1] of :Char;" NL "end" NL ";" NL},
    {"MemberListReversed", "struct s { int a, b; };", "s: Record = " NL "b,a:Integer;" NL "end;" NL},
    {"UntypedMemberList", "struct s { const a, *b; };", "s: Record = " NL "b^,a:{CONST}end;" NL},
    {"BitFields", "struct s { int a : 3; int : 2; };",
     "s: Record = " NL "a{ Bit Field 3}:Integer;" NL "{ Bit Field 2}:Integer;" NL "end;" NL},
    {"UntypedMembersAndBitFields", "const struct t { const a : 2, *b; const : 3; } w;",
     "w:{CONST} t: Record = " NL "b^,a{ Bit Field 2}:{CONST}{ Bit Field 3}:{CONST}end;" NL},
    // Enumerators come out in reverse source order.
    {"EnumTagged", "enum e { A, B };", "set of e= (B,A);" NL},
    {"EnumReference", "enum e v;", "v:set of e;" NL},
    {"EnumValue", "enum e { A = 1, B };", "set of e= (B,A = 1);" NL},
    {"EnumUntaggedVariable", "enum { A, B, C } v;", "v:= (C,B,A);" NL},
    {"EnumQualified", "const enum e { A } r;", "r:{CONST} set of e= (A);" NL},
};

const NamedTextCase kParameters[] = {
    {"NamedParameters", "int f(int a, char *b);", "f(a:Integer;b^:Char)Integer;" NL},
    {"Ellipsis", "void f(int, ...);", "f(Integer; array of Variant):{VOID};" NL},
    {"VoidParameter", "int f(void);", "f({VOID}):Integer;" NL},
    // With a storage class: type, blank, declarator; an abstract one is dropped.
    {"RegisterNamed", "int f(register int x);", "f({REGISTER} Integer x):Integer;" NL},
    {"RegisterAbstract", "int f(register int *);", "f({REGISTER} Integer):Integer;" NL},
    {"RegisterTypeOnly", "int f(register int);", "f({REGISTER} Integer):Integer;" NL},
    {"StorageClassOnly", "int f(register, register p, register *);",
     "f({REGISTER};{REGISTER} p;{REGISTER} ^):Integer;" NL},
    {"QualifierOnly", "int f(const, const *, const c);", "f({CONST};^:{CONST};c:{CONST})Integer;" NL},
    {"AbstractParameter", "int f(int *);", "f(^:Integer)Integer;" NL},
    {"OldStyleParameterless", "int f();", "f():Integer;" NL},
};

// Type names of casts and sizeof: type and abstract declarator joined.
const NamedTextCase kTypeNames[] = {
    {"SizeofType", "int a = sizeof(int);", "a:Integer;" NL NOTE "a:=sizeof(Integer);" NL},
    {"SizeofPointerType", "int b = sizeof(int *);", "b:Integer;" NL NOTE "b:=sizeof(Integer^);" NL},
    {"SizeofQualifier", "int c = sizeof(const);", "c:Integer;" NL NOTE "c:=sizeof({CONST});" NL},
    {"SizeofQualifiedPointer", "int d = sizeof(const *);", "d:Integer;" NL NOTE "d:=sizeof({CONST}^);" NL},
    {"Cast", "int e = (char)x;", "e:Integer;" NL NOTE "e:=Char(x);" NL},
};

// User types: the placeholder back to entry n's Pascal name; a placeholder
// without an entry keeps its own text.
const NamedTextCase kUserTypes[] = {
    {"EntryTwo", "MyRec *p;", "p^:PMyRec;" NL, {{"Other", "TOther"}, {"MyRec", "PMyRec"}}},
    {"PlaceholderInText", "static UserDefined1 x;", "x:{STATIC} TMyType;" NL, {{"MyType", "TMyType"}}},
    {"AsParameterAndResult", "MyType f(MyType *m);", "f(m^:TMyType)TMyType;" NL, {{"MyType", "TMyType"}}},
    {"NoEntryAboveCount", "UserDefined9 x;", "x:UserDefined9;" NL, {{"MyType", "TMyType"}}},
    {"NoEntryZero", "UserDefined0 x;", "x:UserDefined0;" NL},
    {"NoDigits", "UserDefined x;", "x:UserDefined;" NL},
    {"TooManyDigits", "UserDefined99999999999 x;", "x:UserDefined99999999999;" NL, {{"MyType", "TMyType"}}},
};

class DeclarationText : public testing::TestWithParam<NamedTextCase> {};
TEST_P(DeclarationText, GivesItsPascalText) { CheckTextCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationText, testing::ValuesIn(kDeclarations), TextCaseName);
INSTANTIATE_TEST_SUITE_P(Records, DeclarationText, testing::ValuesIn(kRecords), TextCaseName);
INSTANTIATE_TEST_SUITE_P(Parameters, DeclarationText, testing::ValuesIn(kParameters), TextCaseName);
INSTANTIATE_TEST_SUITE_P(TypeNames, DeclarationText, testing::ValuesIn(kTypeNames), TextCaseName);
INSTANTIATE_TEST_SUITE_P(UserTypes, DeclarationText, testing::ValuesIn(kUserTypes), TextCaseName);

}  // namespace
