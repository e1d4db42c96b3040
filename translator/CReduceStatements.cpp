// Statements, function definitions and the translation unit.
//
// Every statement text ends with a line break. A block becomes
// "Begin" ... "end;" with its declarations in a "Var" part before it; a
// switch becomes a case statement assembled from the marks its labels leave;
// a for loop becomes a while loop inside a block of its own; return becomes
// an assignment to Result and Exit.
#include <string>
#include <string_view>

#include "CReduceActions.h"

using namespace ctext;

namespace {

constexpr std::string_view CaseMark = "{case}";
constexpr std::string_view VoidMark = "{VOID}";
constexpr std::string_view EndLine = "end;\r\n";

// The second line of a text (after its first CR LF, up to the next one).
std::string_view SecondLine(std::string_view text) {
  const std::size_t first = text.find(CRLF);
  if (first == std::string_view::npos) return {};
  const std::string_view rest = text.substr(first + CRLF.size());
  return rest.substr(0, rest.find(CRLF));
}

// ---- statements pass through ----------------------------------------------

// statement -> compound-statement | expression-statement | selection-statement
//            | iteration-statement | jump-statement
std::string P214(Phrase& p) { return std::move(p[0]); }
std::string P215(Phrase& p) { return std::move(p[0]); }
std::string P216(Phrase& p) { return std::move(p[0]); }
std::string P217(Phrase& p) { return std::move(p[0]); }
std::string P218(Phrase& p) { return std::move(p[0]); }

// ---- labels ---------------------------------------------------------------

// labeled-statement -> tag-name ':' statement
std::string P219(Phrase& p) { return Cat(p[0], ":", CRLF, p[2]); }

// labeled-statement -> CASE constant-expression ':' statement
// A label closes the branch before it and opens its own. A label right in
// front of another one joins it: the inner label's text begins with its
// "end;" line, which goes, and its value line, which holds the mark.
std::string P220(Phrase& p) {
  std::string& statement = p[3];
  if (BeginsWith(statement, EndLine) && Contains(SecondLine(statement), CaseMark))
    return Cat(EndLine, p[1], ",", std::string_view(statement).substr(EndLine.size()));
  return Cat(EndLine, p[1], ":", "begin {case}", CRLF, statement);
}

// labeled-statement -> DEFAULT ':' statement
std::string P221(Phrase& p) { return Cat(EndLine, "else Begin", CRLF, p[2], CRLF, EndLine); }

// ---- blocks and their lists -----------------------------------------------

// compound-statement -> '{' '}'
std::string P222(Phrase&) { return Cat("Begin end;", CRLF); }

// compound-statement -> '{' declaration-list '}'
std::string P223(Phrase& p) { return Cat("Var ", CRLF, p[1], "Begin end;", CRLF); }

// compound-statement -> '{' statement-list '}'
std::string P224(Phrase& p) { return Cat("Begin ", CRLF, p[1], EndLine); }

// compound-statement -> '{' declaration-list statement-list '}'
std::string P225(Phrase& p) { return Cat("Var ", CRLF, p[1], CRLF, "Begin", CRLF, p[2], EndLine); }

// declaration-list -> declaration
std::string P226(Phrase& p) { return std::move(p[0]); }

// declaration-list -> declaration-list declaration
std::string P227(Phrase& p) { return Extend(p[0], p[1]); }

// statement-list -> statement
std::string P228(Phrase& p) { return std::move(p[0]); }

// statement-list -> statement-list statement
std::string P229(Phrase& p) { return Extend(p[0], p[1]); }

// ---- expression statement, selection and iteration ------------------------

// expression-statement -> expression-opt ';'
std::string P230(Phrase& p) { return Extend(p[0], ";", CRLF); }

// selection-statement -> IF '(' expression ')' statement
std::string P231(Phrase& p) { return Cat("if ", p[2], " then ", CRLF, p[4]); }

// selection-statement -> IF '(' expression ')' statement ELSE statement
// The then-part loses its ";" CR LF: no semicolon before "else".
std::string P232(Phrase& p) { return Cat("if ", p[2], " then ", CRLF, DropLast(p[4], 3), CRLF, "else ", CRLF, p[6]); }

// selection-statement -> SWITCH '(' expression ')' statement
// The body is a block that begins with a case label: its opening line and
// the first label's "end;" (12 characters) go, and the block's own final
// "end;" closes the case statement.
std::string P233(Phrase& p) {
  std::string body = std::move(p[4]);
  if (Contains(body, "Begin \r\nend;")) body = DropFirst(body, 12);
  return Cat("case ", p[2], " of ", CRLF, body);
}

// iteration-statement -> WHILE '(' expression ')' statement
std::string P234(Phrase& p) { return Cat("While ", p[2], " do ", CRLF, p[4]); }

// iteration-statement -> DO statement WHILE '(' expression ')' ';'
std::string P235(Phrase& p) { return Cat("Repeat ", p[1], "Until not (", p[4], ");", CRLF); }

// iteration-statement -> FOR '(' expression-opt ';' expression-opt ';' expression-opt ')' statement
std::string P236(Phrase& p) {
  return Cat("begin ", CRLF, p[2], ";", CRLF, "while ", p[4], " do begin", CRLF, p[8], p[6], ";", CRLF, EndLine,
             EndLine);
}

// ---- jumps ----------------------------------------------------------------

// jump-statement -> GOTO tag-name ';'
std::string P237(Phrase& p) { return Cat("GoTo ", p[1], ";", CRLF); }

// jump-statement -> CONTINUE ';'
std::string P238(Phrase&) { return Cat("Continue;", CRLF); }

// jump-statement -> BREAK ';'
std::string P239(Phrase&) { return Cat("Break;", CRLF); }

// jump-statement -> RETURN expression-opt ';'
std::string P240(Phrase& p) { return Cat("Begin", CRLF, "Result := ", p[1], ";", CRLF, "Exit;", CRLF, EndLine); }

// ---- translation unit -----------------------------------------------------

// translation-unit -> external-declaration
std::string P241(Phrase& p) {
  PascalText = p[0];
  return std::move(p[0]);
}

// translation-unit -> translation-unit external-declaration
// The unit so far is taken over and extended in place, and the whole
// result follows by what was added, so a long file costs linear time.
std::string P242(Phrase& p) {
  std::string text = std::move(p[0]);
  text += p[1];
  PascalText += p[1];
  return text;
}

// external-declaration -> function-definition
std::string P243(Phrase& p) { return std::move(p[0]); }

// external-declaration -> declaration
std::string P244(Phrase& p) { return std::move(p[0]); }

// ---- function definitions -------------------------------------------------

// Signature rule V (specifiers, declarator, body): a procedure when the
// specifiers hold the void mark (they stand after it as a comment), a
// function of the specifiers' type otherwise.
std::string RuleV(Phrase& p) {
  if (Contains(p[0], VoidMark)) return Cat("Procedure ", p[1], "{", p[0], "}", ";", CRLF, p[2]);
  return Cat("function ", p[1], ":", p[0], ";", CRLF, p[2]);
}

// The head and parameters of an old-style signature: the declarator up to
// and including its first "(", and the parameter declarations joined on one
// line with a final ";" made a blank.
std::string OldStyleHead(std::string_view declarator) { return UpToAndIncluding(declarator, '('); }
std::string OldStyleParameters(std::string_view declarations) {
  return LastSemicolonBlank(WithoutLineBreaks(declarations));
}

// Signature rule K (specifiers, old-style declarator, parameter
// declarations, body).
std::string RuleK(Phrase& p) {
  const std::string head = OldStyleHead(p[1]);
  const std::string parameters = OldStyleParameters(p[2]);
  if (Contains(p[0], VoidMark)) return Cat("procedure ", head, parameters, ")", p[0], ";", CRLF, p[3]);
  return Cat("function ", head, parameters, "):", p[0], ";", CRLF, p[3]);
}

// function-definition -> named-declarator compound-statement
std::string P245(Phrase& p) { return Cat("Procedure ", p[0], ";", CRLF, p[1]); }

// function-definition -> stored-type-specifier named-declarator compound-statement
std::string P246(Phrase& p) { return RuleV(p); }

// function-definition -> plain-type-specifier named-declarator compound-statement
std::string P247(Phrase& p) { return RuleV(p); }

// function-definition -> storage-class-list named-declarator compound-statement
std::string P248(Phrase& p) { return RuleV(p); }

// function-definition -> type-qualifier-list named-declarator compound-statement
std::string P249(Phrase& p) { return RuleV(p); }

// function-definition -> old-style-function-declarator compound-statement
std::string P250(Phrase& p) { return Cat("Procedure ", p[0], ";", CRLF, p[1]); }

// function-definition -> stored-type-specifier old-style-function-declarator compound-statement
std::string P251(Phrase& p) { return RuleV(p); }

// function-definition -> plain-type-specifier old-style-function-declarator compound-statement
std::string P252(Phrase& p) { return RuleV(p); }

// function-definition -> storage-class-list old-style-function-declarator compound-statement
std::string P253(Phrase& p) { return RuleV(p); }

// function-definition -> type-qualifier-list old-style-function-declarator compound-statement
std::string P254(Phrase& p) { return RuleV(p); }

// function-definition -> old-style-function-declarator declaration-list compound-statement
// Without specifiers a procedure, its parameters written as in rule K.
std::string P255(Phrase& p) {
  return Cat("Procedure ", OldStyleHead(p[0]), OldStyleParameters(p[1]), ")", ";", CRLF, p[2]);
}

// function-definition -> stored-type-specifier old-style-function-declarator declaration-list compound-statement
std::string P256(Phrase& p) { return RuleK(p); }

// function-definition -> plain-type-specifier old-style-function-declarator declaration-list compound-statement
std::string P257(Phrase& p) { return RuleK(p); }

// function-definition -> storage-class-list old-style-function-declarator declaration-list compound-statement
std::string P258(Phrase& p) { return RuleK(p); }

// function-definition -> type-qualifier-list old-style-function-declarator declaration-list compound-statement
std::string P259(Phrase& p) { return RuleK(p); }

// ---- the empty string -----------------------------------------------------

// string-literal -> STRING_START STRING_END
std::string P315(Phrase&) { return "''"; }

}  // namespace

void AddStatementActions(ActionTable& t) {
  t[214] = P214;
  t[215] = P215;
  t[216] = P216;
  t[217] = P217;
  t[218] = P218;
  t[219] = P219;
  t[220] = P220;
  t[221] = P221;
  t[222] = P222;
  t[223] = P223;
  t[224] = P224;
  t[225] = P225;
  t[226] = P226;
  t[227] = P227;
  t[228] = P228;
  t[229] = P229;
  t[230] = P230;
  t[231] = P231;
  t[232] = P232;
  t[233] = P233;
  t[234] = P234;
  t[235] = P235;
  t[236] = P236;
  t[237] = P237;
  t[238] = P238;
  t[239] = P239;
  t[240] = P240;
  t[241] = P241;
  t[242] = P242;
  t[243] = P243;
  t[244] = P244;
  t[245] = P245;
  t[246] = P246;
  t[247] = P247;
  t[248] = P248;
  t[249] = P249;
  t[250] = P250;
  t[251] = P251;
  t[252] = P252;
  t[253] = P253;
  t[254] = P254;
  t[255] = P255;
  t[256] = P256;
  t[257] = P257;
  t[258] = P258;
  t[259] = P259;
  t[315] = P315;
}
