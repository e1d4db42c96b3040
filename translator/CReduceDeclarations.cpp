// Declarations, storage classes, qualifiers and type specifiers.
//
// A declaration is written declarator first and type after. Specifier words
// are translated one by one and joined in source order with one blank; C
// constructs without a Pascal form become marks in braces. Initializers
// cannot stand in a declaration, so each is written after it as an
// assignment under a note that tells the reader to move it.
#include "CReduceActions.h"
#include "preprocess.h"

using namespace ctext;

namespace {

// --- Shared pieces ----------------------------------------------------------

// a b, joined with one blank.
std::string Blank(Phrase& p, int32_t a, int32_t b) {
  std::string text = std::move(p[a]);
  text += ' ';
  text += p[b];
  return text;
}

// d ":" t: the declarator, then the type.
std::string Typed(Phrase& p, int32_t declarator, int32_t type) {
  std::string text = p[declarator];
  text += ':';
  text += p[type];
  return text;
}

// The initializer note: after a declaration with an initializer, the
// assignment that has to move into the body, under a note that says so.
void AddInitializerNote(std::string& text, const std::string& declarator, const std::string& initializer) {
  if (initializer.empty()) return;
  text += "{ATTENTION!!! must be moved to body text}";
  text += CRLF;
  text += declarator;
  text += ":=";
  text += initializer;
  text += ';';
  text += CRLF;
}

// $item "," $list: the later item in front of the list so far. The list's
// own buffer is taken over and grows in place; its bytes still move once per
// item, a cost that stays within one declaration's list.
std::string InFront(Phrase& p, int32_t item, int32_t list) {
  std::string text = std::move(p[list]);
  text.insert(0, p[item] + ',');
  return text;
}

// text ";" CR LF
std::string EndLine(std::string text) {
  text += ';';
  text += CRLF;
  return text;
}

// --- Pass-through productions of expressions and statements ----------------

std::string P89(Phrase&) { return {}; }                  // expression-opt -> (empty)
std::string P90(Phrase& p) { return std::move(p[0]); }   // expression-opt -> expression
std::string P213(Phrase& p) { return std::move(p[0]); }  // statement -> labeled-statement

// --- Declarations -----------------------------------------------------------

// declaration -> stored-record-or-enum ";"
std::string P91(Phrase& p) { return EndLine(std::move(p[0])); }
// declaration -> plain-record-or-enum ";"
std::string P92(Phrase& p) { return EndLine(std::move(p[0])); }
// declaration -> typed-declaration-list ";": each list step ended its line.
std::string P93(Phrase& p) { return std::move(p[0]); }
// declaration -> untyped-declaration-list ";": one ";" line more.
std::string P94(Phrase& p) { return EndLine(std::move(p[0])); }

// untyped-declaration-list -> storage-class-list named-declarator initializer-opt
std::string P95(Phrase& p) {
  std::string text = EndLine(Typed(p, 1, 0));
  AddInitializerNote(text, p[1], p[2]);
  return text;
}
// untyped-declaration-list -> type-qualifier-list named-declarator initializer-opt
std::string P96(Phrase& p) { return P95(p); }

// untyped-declaration-list -> untyped-declaration-list "," named-declarator initializer-opt
// The later declarator stands in front of the list so far.
std::string P97(Phrase& p) {
  std::string text = EndLine(InFront(p, 2, 0));
  AddInitializerNote(text, p[2], p[3]);
  return text;
}

// typed-declaration-list -> stored-type-specifier declarator initializer-opt
// A specifier with a struct or union body stands alone: the declarator is
// not written.
std::string P98(Phrase& p) {
  std::string text = Contains(p[0], "Record =") ? p[0] : Typed(p, 1, 0);
  text = EndLine(std::move(text));
  AddInitializerNote(text, p[1], p[2]);
  return text;
}

// typed-declaration-list -> plain-type-specifier declarator initializer-opt
// A declarator with an array part or a typed parameter list already holds
// its ":", and the type follows it directly.
std::string P99(Phrase& p) {
  std::string text = p[1];
  if (!Contains(p[1], ":")) text += ':';
  text += p[0];
  text = EndLine(std::move(text));
  AddInitializerNote(text, p[1], p[2]);
  return text;
}

// typed-declaration-list -> typed-declaration-list "," declarator initializer-opt
// The later declarator goes in front of the whole list so far; its note
// goes after the notes of the earlier ones.
std::string P100(Phrase& p) {
  std::string text = InFront(p, 2, 0);
  AddInitializerNote(text, p[2], p[3]);
  return text;
}

// --- Specifiers -------------------------------------------------------------

std::string Child0(Phrase& p) { return std::move(p[0]); }
std::string Join01(Phrase& p) { return Blank(p, 0, 1); }

// stored-type-specifier -> stored-basic-type | stored-record-or-enum
std::string P101(Phrase& p) { return Child0(p); }
std::string P102(Phrase& p) { return Child0(p); }
// plain-type-specifier -> plain-basic-type | plain-record-or-enum
std::string P104(Phrase& p) { return Child0(p); }
std::string P105(Phrase& p) { return Child0(p); }
// storage-class-list -> storage-class | type-qualifier-list storage-class
//                     | storage-class-list storage-class-or-qualifier
std::string P107(Phrase& p) { return Child0(p); }
std::string P108(Phrase& p) { return Join01(p); }
std::string P109(Phrase& p) { return Join01(p); }
// type-qualifier-list -> type-qualifier | type-qualifier-list type-qualifier
std::string P110(Phrase& p) { return Child0(p); }
std::string P111(Phrase& p) { return Join01(p); }
// storage-class-or-qualifier -> storage-class | type-qualifier
std::string P112(Phrase& p) { return Child0(p); }
std::string P113(Phrase& p) { return Child0(p); }
// type-qualifier -> "const" | "volatile": volatile has no mark of its own.
std::string P114(Phrase&) { return "{CONST}"; }
std::string P115(Phrase&) { return "{CONST}"; }
// stored-basic-type -> storage-class-list basic-type-word
//                    | plain-basic-type storage-class
//                    | stored-basic-type storage-class-or-qualifier
//                    | stored-basic-type basic-type-word
std::string P116(Phrase& p) { return Join01(p); }
std::string P117(Phrase& p) { return Join01(p); }
std::string P118(Phrase& p) { return Join01(p); }
std::string P119(Phrase& p) { return Join01(p); }
// plain-basic-type -> basic-type-word | type-qualifier-list basic-type-word
//                   | plain-basic-type type-qualifier | plain-basic-type basic-type-word
std::string P120(Phrase& p) { return Child0(p); }
std::string P121(Phrase& p) { return Join01(p); }
std::string P122(Phrase& p) { return Join01(p); }
std::string P123(Phrase& p) { return Join01(p); }
// stored-record-or-enum -> storage-class-list record-or-enum-type
//                        | plain-record-or-enum storage-class
//                        | stored-record-or-enum storage-class-or-qualifier
std::string P124(Phrase& p) { return Join01(p); }
std::string P125(Phrase& p) { return Join01(p); }
std::string P126(Phrase& p) { return Join01(p); }
// plain-record-or-enum -> record-or-enum-type | type-qualifier-list record-or-enum-type
//                       | plain-record-or-enum type-qualifier
std::string P127(Phrase& p) { return Child0(p); }
std::string P128(Phrase& p) { return Join01(p); }
std::string P129(Phrase& p) { return Join01(p); }

// --- Storage classes and basic type words -----------------------------------
// One fixed text a keyword; combinations are not folded.

std::string P136(Phrase&) { return "{TYPEDEF}"; }
std::string P137(Phrase&) { return "{EXTERN}"; }
std::string P138(Phrase&) { return "{STATIC}"; }
std::string P139(Phrase&) { return "{AUTO}"; }
std::string P140(Phrase&) { return "{REGISTER}"; }

// basic-type-word -> USER_TYPE: the placeholder back to its Pascal name; a
// placeholder without an entry keeps its own text.
std::string P141(Phrase& p) { return UserTypeText(p.Lexeme(0)); }

std::string P142(Phrase&) { return "Integer"; }
std::string P143(Phrase&) { return "Char"; }
std::string P144(Phrase&) { return "Byte"; }
std::string P145(Phrase&) { return "Longint"; }
std::string P146(Phrase&) { return "Real"; }
std::string P147(Phrase&) { return "Double"; }
std::string P148(Phrase&) { return "{SIGNED}"; }
std::string P149(Phrase&) { return "{UNSIGNED}"; }
std::string P150(Phrase&) { return "{VOID}"; }

// record-or-enum-type -> struct-or-union-specifier | enum-specifier
std::string P151(Phrase& p) { return Child0(p); }
std::string P152(Phrase& p) { return Child0(p); }

// --- Struct and union -------------------------------------------------------

// struct-or-union-specifier -> struct-or-union "{" member-list "}"
std::string P153(Phrase& p) {
  std::string text = std::move(p[0]);
  text += " = ";
  text += CRLF;
  text += p[2];
  text += "end";
  text += CRLF;
  return text;
}
// struct-or-union-specifier -> struct-or-union tag-name "{" member-list "}"
// Unlike the untagged body, no line end after "end".
std::string P154(Phrase& p) {
  std::string text = std::move(p[1]);
  text += ": ";
  text += p[0];
  text += " = ";
  text += CRLF;
  text += p[3];
  text += "end";
  return text;
}
// struct-or-union-specifier -> struct-or-union tag-name
std::string P155(Phrase& p) { return Typed(p, 1, 0); }
// struct-or-union -> "struct" | "union"
std::string P156(Phrase&) { return "Record"; }
std::string P157(Phrase&) { return "{UNION} Record"; }
// member-list -> member-declaration | member-list member-declaration
std::string P158(Phrase& p) { return Child0(p); }
std::string P159(Phrase& p) {
  std::string text = std::move(p[0]);
  text += p[1];
  return text;
}

// --- Members and bit fields -------------------------------------------------

// member-declaration -> typed-member-list ";"
std::string P160(Phrase& p) { return EndLine(std::move(p[0])); }
// member-declaration -> untyped-member-list ";": no terminator at all.
std::string P161(Phrase& p) { return Child0(p); }
// untyped-member-list -> type-qualifier-list untyped-member
std::string P162(Phrase& p) { return Typed(p, 1, 0); }
// untyped-member-list -> untyped-member-list "," untyped-member
// As in declarations, a later member of one list stands in front.
std::string P163(Phrase& p) { return InFront(p, 2, 0); }
// typed-member-list -> plain-type-specifier typed-member
std::string P164(Phrase& p) { return Typed(p, 1, 0); }
// typed-member-list -> typed-member-list "," typed-member
std::string P165(Phrase& p) { return InFront(p, 2, 0); }
std::string Concat01(Phrase& p) {
  std::string text = std::move(p[0]);
  text += p[1];
  return text;
}
// typed-member -> declarator bit-width-opt | bit-width
std::string P166(Phrase& p) { return Concat01(p); }
std::string P167(Phrase& p) { return Child0(p); }
// untyped-member -> named-declarator bit-width-opt | bit-width
std::string P168(Phrase& p) { return Concat01(p); }
std::string P169(Phrase& p) { return Child0(p); }
// bit-width-opt -> (empty) | bit-width
std::string P170(Phrase&) { return {}; }
std::string P171(Phrase& p) { return Child0(p); }
// bit-width -> ":" constant-expression
std::string P172(Phrase& p) { return "{ Bit Field " + p[1] + "}"; }

// --- Enums ------------------------------------------------------------------

// enum-specifier -> "enum" "{" enumerator-list "}"
std::string P173(Phrase& p) { return "= (" + p[2] + ")"; }
// enum-specifier -> "enum" tag-name "{" enumerator-list "}"
std::string P174(Phrase& p) { return "set of " + p[1] + "= (" + p[3] + ")"; }
// enum-specifier -> "enum" tag-name
std::string P175(Phrase& p) { return "set of " + p[1]; }
// enumerator-list -> tag-name enumerator-value-opt
std::string P176(Phrase& p) { return Concat01(p); }
// enumerator-list -> enumerator-list "," tag-name enumerator-value-opt
// The later enumerator stands in front.
std::string P177(Phrase& p) {
  std::string item = std::move(p[2]);
  item += p[3];
  std::string text = std::move(p[0]);
  text.insert(0, item + ',');
  return text;
}
// enumerator-value-opt -> (empty) | "=" constant-expression
std::string P178(Phrase&) { return {}; }
std::string P179(Phrase& p) { return " = " + p[1]; }

// --- Parameters -------------------------------------------------------------

// parameter-type-list -> parameter-list | parameter-list "," "..."
std::string P180(Phrase& p) { return Child0(p); }
std::string P181(Phrase& p) {
  std::string text = std::move(p[0]);
  text += "; array of Variant";
  return text;
}
// parameter-list -> parameter-declaration | parameter-list "," parameter-declaration
std::string P182(Phrase& p) { return Child0(p); }
std::string P183(Phrase& p) {
  std::string text = std::move(p[0]);
  text += ';';
  text += p[2];
  return text;
}
// parameter-declaration -> stored-type-specifier [abstract-declarator | named-declarator]
// With a storage class the C order stays: type, blank, declarator; an
// abstract declarator is dropped.
std::string P184(Phrase& p) { return Child0(p); }
std::string P185(Phrase& p) { return Child0(p); }
std::string P186(Phrase& p) { return Blank(p, 0, 1); }
// parameter-declaration -> storage-class-list [abstract-declarator | named-declarator]
std::string P188(Phrase& p) { return Child0(p); }
std::string P189(Phrase& p) { return Blank(p, 0, 1); }
std::string P190(Phrase& p) { return Blank(p, 0, 1); }
// parameter-declaration -> plain-type-specifier [abstract-declarator | named-declarator]
std::string P191(Phrase& p) { return Child0(p); }
std::string P192(Phrase& p) { return Typed(p, 1, 0); }
std::string P193(Phrase& p) { return Typed(p, 1, 0); }
// parameter-declaration -> type-qualifier-list [abstract-declarator | named-declarator]
std::string P195(Phrase& p) { return Child0(p); }
std::string P196(Phrase& p) { return Typed(p, 1, 0); }
std::string P197(Phrase& p) { return Typed(p, 1, 0); }

// --- Old-style identifier lists and tag names -------------------------------

// identifier-list -> IDENTIFIER | identifier-list "," IDENTIFIER (source order)
std::string P198(Phrase& p) { return p.Lexeme(0); }
std::string P199(Phrase& p) {
  std::string text = std::move(p[0]);
  text += ',';
  text += p.Lexeme(2);
  return text;
}
// tag-name -> IDENTIFIER
std::string P200(Phrase& p) { return p.Lexeme(0); }

// --- Type names of casts and sizeof -----------------------------------------

// type-name -> plain-type-specifier [abstract-declarator]
//            | type-qualifier-list [abstract-declarator]
std::string P202(Phrase& p) { return Child0(p); }
std::string P203(Phrase& p) { return Concat01(p); }
std::string P204(Phrase& p) { return Child0(p); }
std::string P205(Phrase& p) { return Concat01(p); }

// --- Initializers: braces become parentheses, elements are separated by ";" --

// initializer-opt -> (empty) | "=" initializer
std::string P206(Phrase&) { return {}; }
std::string P207(Phrase& p) { return std::move(p[1]); }
// initializer -> "{" initializer-list "}" | "{" initializer-list "," "}"
std::string P208(Phrase& p) { return "(" + p[1] + ")"; }
std::string P209(Phrase& p) { return "(" + p[1] + "),"; }
// initializer -> assignment-expression
std::string P210(Phrase& p) { return Child0(p); }
// initializer-list -> initializer | initializer-list "," initializer
std::string P211(Phrase& p) { return Child0(p); }
std::string P212(Phrase& p) {
  std::string text = std::move(p[0]);
  text += ';';
  text += p[2];
  return text;
}

}  // namespace

// Productions 103, 106, 130 to 135, 187, 194 and 201 need the typedef-name
// token, which the scanner never delivers: they keep the default text.
void AddDeclarationActions(ActionTable& t) {
  t[89] = P89;
  t[90] = P90;
  t[91] = P91;
  t[92] = P92;
  t[93] = P93;
  t[94] = P94;
  t[95] = P95;
  t[96] = P96;
  t[97] = P97;
  t[98] = P98;
  t[99] = P99;
  t[100] = P100;
  t[101] = P101;
  t[102] = P102;
  t[104] = P104;
  t[105] = P105;
  t[107] = P107;
  t[108] = P108;
  t[109] = P109;
  t[110] = P110;
  t[111] = P111;
  t[112] = P112;
  t[113] = P113;
  t[114] = P114;
  t[115] = P115;
  t[116] = P116;
  t[117] = P117;
  t[118] = P118;
  t[119] = P119;
  t[120] = P120;
  t[121] = P121;
  t[122] = P122;
  t[123] = P123;
  t[124] = P124;
  t[125] = P125;
  t[126] = P126;
  t[127] = P127;
  t[128] = P128;
  t[129] = P129;
  t[136] = P136;
  t[137] = P137;
  t[138] = P138;
  t[139] = P139;
  t[140] = P140;
  t[141] = P141;
  t[142] = P142;
  t[143] = P143;
  t[144] = P144;
  t[145] = P145;
  t[146] = P146;
  t[147] = P147;
  t[148] = P148;
  t[149] = P149;
  t[150] = P150;
  t[151] = P151;
  t[152] = P152;
  t[153] = P153;
  t[154] = P154;
  t[155] = P155;
  t[156] = P156;
  t[157] = P157;
  t[158] = P158;
  t[159] = P159;
  t[160] = P160;
  t[161] = P161;
  t[162] = P162;
  t[163] = P163;
  t[164] = P164;
  t[165] = P165;
  t[166] = P166;
  t[167] = P167;
  t[168] = P168;
  t[169] = P169;
  t[170] = P170;
  t[171] = P171;
  t[172] = P172;
  t[173] = P173;
  t[174] = P174;
  t[175] = P175;
  t[176] = P176;
  t[177] = P177;
  t[178] = P178;
  t[179] = P179;
  t[180] = P180;
  t[181] = P181;
  t[182] = P182;
  t[183] = P183;
  t[184] = P184;
  t[185] = P185;
  t[186] = P186;
  t[188] = P188;
  t[189] = P189;
  t[190] = P190;
  t[191] = P191;
  t[192] = P192;
  t[193] = P193;
  t[195] = P195;
  t[196] = P196;
  t[197] = P197;
  t[198] = P198;
  t[199] = P199;
  t[200] = P200;
  t[202] = P202;
  t[203] = P203;
  t[204] = P204;
  t[205] = P205;
  t[206] = P206;
  t[207] = P207;
  t[208] = P208;
  t[209] = P209;
  t[210] = P210;
  t[211] = P211;
  t[212] = P212;
  t[213] = P213;
}
