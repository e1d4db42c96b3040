// Constants, string literals and expressions.
//
// C operators become their Pascal counterparts, comparisons go in
// parentheses, ++ and -- become Inc and Dec calls, and the forms without a
// Pascal expression (prefix increment, conditional and comma expressions)
// come out under an "{ATTENTION!!!" note. Precedence is not adjusted.
#include <string>
#include <string_view>

#include "CReduceActions.h"

using namespace ctext;

namespace {

// The text without the run of `letters` at its end (suffixes such as "uL").
std::string WithoutSuffix(std::string text, std::string_view letters) {
  while (!text.empty() && letters.find(text.back()) != std::string_view::npos) text.pop_back();
  return text;
}

// A character constant's escape digits: a leading "L" dropped, then the
// characters from the third up to the closing apostrophe ('\101' -> "101",
// '\x41' -> "x41").
std::string EscapeDigits(std::string lexeme) {
  if (BeginsWith(lexeme, "L")) lexeme.erase(0, 1);
  return DropLast(DropFirst(lexeme, 2), 1);
}

// ---- constants ------------------------------------------------------------

// constant -> HEX_CONSTANT
std::string P1(Phrase& p) { return "$" + DropFirst(WithoutSuffix(p.Lexeme(0), "lLuU"), 2); }

// constant -> OCTAL_CONSTANT
std::string P2(Phrase& p) { return std::to_string(OctalToInt(p.Lexeme(0))); }

// constant -> DECIMAL_CONSTANT
std::string P3(Phrase& p) { return WithoutSuffix(p.Lexeme(0), "lLuU"); }

// constant -> FLOAT_DOT_CONSTANT | FLOAT_FRACTION_CONSTANT | FLOAT_EXPONENT_CONSTANT
// (productions 4, 5 and 6 share this action)
std::string P4(Phrase& p) { return WithoutSuffix(p.Lexeme(0), "lLfF"); }

// constant -> CHAR_CONSTANT: C escapes kept as written.
std::string P7(Phrase& p) {
  std::string text = p.Lexeme(0);
  return BeginsWith(text, "L") ? DropFirst(text, 1) : text;
}

// constant -> CHAR_OCTAL_CONSTANT: "#" and the escape's value, unreduced.
std::string P8(Phrase& p) { return "#" + std::to_string(OctalToInt("0" + EscapeDigits(p.Lexeme(0)))); }

// constant -> CHAR_HEX_CONSTANT: the character of the escape's value modulo
// 256 between apostrophes, whatever it is, written as the Pascal pane's
// text holds it ('\xe9' gives 'é', not a lone byte); a value of 0 gives "#0"
// so that no NUL byte enters the Pascal text.
std::string P9(Phrase& p) {
  const auto code = static_cast<unsigned char>(HexToInt("0" + EscapeDigits(p.Lexeme(0))) & 0xFF);
  if (code == 0) return "#0";
  return Cat("'", Latin1Character(code), "'");
}

// ---- string literals ------------------------------------------------------

// string-literal-list -> string-literal
std::string P10(Phrase& p) { return std::move(p[0]); }

// string-literal-list -> string-literal-list string-literal
std::string P11(Phrase& p) { return Extend(p[0], " + ", p[1]); }

// string-literal -> STRING_START STRING_BODY STRING_END: the body as written,
// cut after its 255th character (not byte).
std::string P12(Phrase& p) { return Cat("'", First(p.Lexeme(1), 255), "'"); }

// ---- primary and postfix expressions --------------------------------------

// primary-expression -> IDENTIFIER
std::string P13(Phrase& p) { return p.Lexeme(0); }

// primary-expression -> constant
std::string P14(Phrase& p) { return std::move(p[0]); }

// primary-expression -> string-literal-list
std::string P15(Phrase& p) { return std::move(p[0]); }

// primary-expression -> '(' expression ')'
std::string P16(Phrase& p) { return Cat("(", p[1], ")"); }

// postfix-expression -> primary-expression
std::string P17(Phrase& p) { return std::move(p[0]); }

// postfix-expression -> postfix-expression '[' expression ']': a[i][j]
// becomes a[i,j].
std::string P18(Phrase& p) {
  if (EndsWith(p[0], "]")) {
    p[0].pop_back();
    return Extend(p[0], ",", p[2], "]");
  }
  return Extend(p[0], "[", p[2], "]");
}

// postfix-expression -> postfix-expression '(' ')': the empty argument list
// is dropped.
std::string P19(Phrase& p) { return std::move(p[0]); }

// postfix-expression -> postfix-expression '(' argument-expression-list ')'
std::string P20(Phrase& p) { return Extend(p[0], "(", p[2], ")"); }

// postfix-expression -> postfix-expression '.' member-name
std::string P21(Phrase& p) { return Extend(p[0], ".", p[2]); }

// postfix-expression -> postfix-expression '->' member-name
std::string P22(Phrase& p) { return Extend(p[0], "^.", p[2]); }

// postfix-expression -> postfix-expression '++'
std::string P23(Phrase& p) { return Cat("Inc(", p[0], ")"); }

// postfix-expression -> postfix-expression '--'
std::string P24(Phrase& p) { return Cat("Dec(", p[0], ")"); }

// member-name -> IDENTIFIER
std::string P25(Phrase& p) { return p.Lexeme(0); }

// argument-expression-list -> assignment-expression
std::string P27(Phrase& p) { return std::move(p[0]); }

// argument-expression-list -> argument-expression-list ',' assignment-expression
std::string P28(Phrase& p) { return Extend(p[0], ",", p[2]); }

// ---- unary and cast expressions -------------------------------------------

// unary-expression -> postfix-expression
std::string P29(Phrase& p) { return std::move(p[0]); }

// unary-expression -> '++' unary-expression
std::string P30(Phrase& p) { return Cat("Inc(", p[1], ") {ATTENTION!!! Prefix expression}"); }

// unary-expression -> '--' unary-expression
std::string P31(Phrase& p) { return Cat("Dec(", p[1], ") {ATTENTION!!! Prefix expression}"); }

// unary-expression -> unary-operator cast-expression: the dereference goes
// after its operand, every other operator before it.
std::string P32(Phrase& p) {
  if (p[0] == "^") return Extend(p[1], "^");
  return Cat(p[0], p[1]);
}

// unary-expression -> SIZEOF unary-expression
std::string P33(Phrase& p) { return Cat("sizeof(", p[1], ")"); }

// unary-expression -> SIZEOF '(' type-name ')'
std::string P34(Phrase& p) { return Cat("sizeof(", p[2], ")"); }

// unary-operator -> '&' | '*' | '+' | '-' | '~' | '!'
std::string P35(Phrase&) { return "@"; }
std::string P36(Phrase&) { return "^"; }
std::string P37(Phrase&) { return "+"; }
std::string P38(Phrase&) { return "-"; }
std::string P39(Phrase&) { return "not "; }
std::string P40(Phrase&) { return "not "; }

// cast-expression -> unary-expression
std::string P41(Phrase& p) { return std::move(p[0]); }

// cast-expression -> '(' type-name ')' cast-expression: a type-cast call; a
// plain void cast puts its mark in front.
std::string P42(Phrase& p) {
  if (p[1] == "{VOID}") return Cat(p[1], p[3]);
  return Cat(p[1], "(", p[3], ")");
}

// ---- two-operand operators ------------------------------------------------
// Each level passes its one operand through and joins two with the
// operator's text; only the comparisons add parentheses.

// multiplicative-expression -> cast-expression
std::string P43(Phrase& p) { return std::move(p[0]); }

// multiplicative-expression -> multiplicative-expression '*' cast-expression
std::string P44(Phrase& p) { return Extend(p[0], " * ", p[2]); }

// multiplicative-expression -> multiplicative-expression '/' cast-expression
std::string P45(Phrase& p) { return Extend(p[0], " / ", p[2]); }

// multiplicative-expression -> multiplicative-expression '%' cast-expression
std::string P46(Phrase& p) { return Extend(p[0], " mod ", p[2]); }

// additive-expression -> multiplicative-expression
std::string P47(Phrase& p) { return std::move(p[0]); }

// additive-expression -> additive-expression '+' multiplicative-expression
std::string P48(Phrase& p) { return Extend(p[0], " + ", p[2]); }

// additive-expression -> additive-expression '-' multiplicative-expression
std::string P49(Phrase& p) { return Extend(p[0], " - ", p[2]); }

// shift-expression -> additive-expression
std::string P50(Phrase& p) { return std::move(p[0]); }

// shift-expression -> shift-expression '<<' additive-expression
std::string P51(Phrase& p) { return Extend(p[0], " shl ", p[2]); }

// shift-expression -> shift-expression '>>' additive-expression
std::string P52(Phrase& p) { return Extend(p[0], " shr ", p[2]); }

// relational-expression -> shift-expression
std::string P53(Phrase& p) { return std::move(p[0]); }

// relational-expression -> relational-expression '<' shift-expression
std::string P54(Phrase& p) { return Cat("(", p[0], " < ", p[2], ")"); }

// relational-expression -> relational-expression '>' shift-expression
std::string P55(Phrase& p) { return Cat("(", p[0], " > ", p[2], ")"); }

// relational-expression -> relational-expression '<=' shift-expression
std::string P56(Phrase& p) { return Cat("(", p[0], " <= ", p[2], ")"); }

// relational-expression -> relational-expression '>=' shift-expression
std::string P57(Phrase& p) { return Cat("(", p[0], " >= ", p[2], ")"); }

// equality-expression -> relational-expression
std::string P58(Phrase& p) { return std::move(p[0]); }

// equality-expression -> equality-expression '==' relational-expression
std::string P59(Phrase& p) { return Cat("(", p[0], " = ", p[2], ")"); }

// equality-expression -> equality-expression '!=' relational-expression
std::string P60(Phrase& p) { return Cat("(", p[0], " <> ", p[2], ")"); }

// and-expression -> equality-expression
std::string P61(Phrase& p) { return std::move(p[0]); }

// and-expression -> and-expression '&' equality-expression
std::string P62(Phrase& p) { return Extend(p[0], " and ", p[2]); }

// exclusive-or-expression -> and-expression
std::string P63(Phrase& p) { return std::move(p[0]); }

// exclusive-or-expression -> exclusive-or-expression '^' and-expression
std::string P64(Phrase& p) { return Extend(p[0], " xor ", p[2]); }

// inclusive-or-expression -> exclusive-or-expression
std::string P65(Phrase& p) { return std::move(p[0]); }

// inclusive-or-expression -> inclusive-or-expression '|' exclusive-or-expression
std::string P66(Phrase& p) { return Extend(p[0], " or ", p[2]); }

// logical-and-expression -> inclusive-or-expression
std::string P67(Phrase& p) { return std::move(p[0]); }

// logical-and-expression -> logical-and-expression '&&' inclusive-or-expression
std::string P68(Phrase& p) { return Extend(p[0], " and ", p[2]); }

// logical-or-expression -> logical-and-expression
std::string P69(Phrase& p) { return std::move(p[0]); }

// logical-or-expression -> logical-or-expression '||' logical-and-expression
std::string P70(Phrase& p) { return Extend(p[0], " or ", p[2]); }

// ---- conditional, assignment, comma and constant expressions -------------

// conditional-expression -> logical-or-expression
std::string P71(Phrase& p) { return std::move(p[0]); }

// conditional-expression -> logical-or-expression '?' expression ':' conditional-expression
std::string P72(Phrase& p) {
  return Cat("{ATTENTION!!! Logical Expression} if ", p[0], " then {argument} := ", p[2], " else {argument} := ", p[4]);
}

// assignment-expression -> conditional-expression
std::string P73(Phrase& p) { return std::move(p[0]); }

// assignment-expression -> unary-expression assignment-operator assignment-expression:
// a compound assignment repeats its left operand, without parentheses.
std::string P74(Phrase& p) {
  if (p[1] == "=") return Extend(p[0], " := ", p[2]);
  return Cat(p[0], " := ", p[0], p[1], p[2]);
}

// assignment-operator -> '=' | '*=' | '/=' | '%=' | '+=' | '-=' | '<<=' | '>>=' | '&=' | '^=' | '|='
std::string P75(Phrase&) { return "="; }
std::string P76(Phrase&) { return " * "; }
std::string P77(Phrase&) { return " / "; }
std::string P78(Phrase&) { return " mod "; }
std::string P79(Phrase&) { return " + "; }
std::string P80(Phrase&) { return " - "; }
std::string P81(Phrase&) { return " shl "; }
std::string P82(Phrase&) { return " shr "; }
std::string P83(Phrase&) { return " and "; }
std::string P84(Phrase&) { return " xor "; }
std::string P85(Phrase&) { return " or "; }

// expression -> assignment-expression
std::string P86(Phrase& p) { return std::move(p[0]); }

// expression -> expression ',' assignment-expression
std::string P87(Phrase& p) { return Cat("{ATTENTION!!! Comma expression}", p[0], ";", CRLF, p[2]); }

// constant-expression -> conditional-expression
std::string P88(Phrase& p) { return std::move(p[0]); }

}  // namespace

void AddExpressionActions(ActionTable& t) {
  t[1] = P1;
  t[2] = P2;
  t[3] = P3;
  t[4] = t[5] = t[6] = P4;
  t[7] = P7;
  t[8] = P8;
  t[9] = P9;
  t[10] = P10;
  t[11] = P11;
  t[12] = P12;
  t[13] = P13;
  t[14] = P14;
  t[15] = P15;
  t[16] = P16;
  t[17] = P17;
  t[18] = P18;
  t[19] = P19;
  t[20] = P20;
  t[21] = P21;
  t[22] = P22;
  t[23] = P23;
  t[24] = P24;
  t[25] = P25;
  // 26 (member-name -> TYPEDEF_NAME) is never reduced: no text.
  t[27] = P27;
  t[28] = P28;
  t[29] = P29;
  t[30] = P30;
  t[31] = P31;
  t[32] = P32;
  t[33] = P33;
  t[34] = P34;
  t[35] = P35;
  t[36] = P36;
  t[37] = P37;
  t[38] = P38;
  t[39] = P39;
  t[40] = P40;
  t[41] = P41;
  t[42] = P42;

  t[43] = P43;
  t[44] = P44;
  t[45] = P45;
  t[46] = P46;
  t[47] = P47;
  t[48] = P48;
  t[49] = P49;
  t[50] = P50;
  t[51] = P51;
  t[52] = P52;
  t[53] = P53;
  t[54] = P54;
  t[55] = P55;
  t[56] = P56;
  t[57] = P57;
  t[58] = P58;
  t[59] = P59;
  t[60] = P60;
  t[61] = P61;
  t[62] = P62;
  t[63] = P63;
  t[64] = P64;
  t[65] = P65;
  t[66] = P66;
  t[67] = P67;
  t[68] = P68;
  t[69] = P69;
  t[70] = P70;
  t[71] = P71;
  t[72] = P72;
  t[73] = P73;
  t[74] = P74;
  t[75] = P75;
  t[76] = P76;
  t[77] = P77;
  t[78] = P78;
  t[79] = P79;
  t[80] = P80;
  t[81] = P81;
  t[82] = P82;
  t[83] = P83;
  t[84] = P84;
  t[85] = P85;
  t[86] = P86;
  t[87] = P87;
  t[88] = P88;
}
