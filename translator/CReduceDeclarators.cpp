// Pointer, array, function and abstract declarators.
//
// A declarator's text is the declared name with everything C writes around
// it: one "^" a pointer level after the text built so far, the Pascal array
// part, the parameter list, and every parenthesis of the C text. The
// declaration then puts the type after it.
#include "CReduceActions.h"

namespace {

std::string Child0(Phrase& p) { return std::move(p[0]); }

// text "^"
std::string Pointer(std::string text) {
  text += '^';
  return text;
}

// "(" $k ")"
std::string Parenthesised(Phrase& p, int32_t k) { return "(" + p[k] + ")"; }

// "(" $1 ")" $3
std::string ParenthesisedWithSuffix(Phrase& p) {
  std::string text = Parenthesised(p, 1);
  text += p[3];
  return text;
}

// --- Named declarators ------------------------------------------------------

// declarator -> named-declarator
std::string P260(Phrase& p) { return Child0(p); }
// named-declarator -> prefixed-declarator | bare-name
std::string P282(Phrase& p) { return Child0(p); }
std::string P283(Phrase& p) { return Child0(p); }
// prefixed-declarator -> suffixed-declarator
std::string P284(Phrase& p) { return Child0(p); }
// prefixed-declarator -> "*" named-declarator
std::string P285(Phrase& p) { return Pointer(std::move(p[1])); }
// prefixed-declarator -> "*" type-qualifier-list named-declarator
// The qualifier stands in front of the inner declarator, with one blank.
std::string P286(Phrase& p) { return Pointer(std::move(p[1]) + " " + p[2]); }
// suffixed-declarator -> bare-name declarator-suffix
std::string P287(Phrase& p) {
  std::string text = std::move(p[0]);
  text += p[1];
  return text;
}
// suffixed-declarator -> "(" prefixed-declarator ")"
std::string P288(Phrase& p) { return Parenthesised(p, 1); }
// suffixed-declarator -> "(" prefixed-declarator ")" declarator-suffix
std::string P289(Phrase& p) { return ParenthesisedWithSuffix(p); }
// bare-name -> IDENTIFIER
std::string P290(Phrase& p) { return p.Lexeme(0); }
// bare-name -> "(" bare-name ")"
std::string P291(Phrase& p) { return Parenthesised(p, 1); }

// --- Old-style function declarators -----------------------------------------

// old-style-function-declarator -> old-style-declarator-core
std::string P292(Phrase& p) { return Child0(p); }
// old-style-function-declarator -> "*" old-style-function-declarator
std::string P293(Phrase& p) { return Pointer(std::move(p[1])); }
// old-style-function-declarator -> "*" type-qualifier-list old-style-function-declarator
// Here the qualifier follows the inner text, with no blank.
std::string P294(Phrase& p) { return Pointer(std::move(p[2]) + p[1]); }
// old-style-declarator-core -> bare-name "(" identifier-list ")"
std::string P295(Phrase& p) {
  std::string text = std::move(p[0]);
  text += '(';
  text += p[2];
  text += ')';
  return text;
}
// old-style-declarator-core -> "(" old-style-function-declarator ")"
std::string P296(Phrase& p) { return Parenthesised(p, 1); }
// old-style-declarator-core -> "(" old-style-function-declarator ")" declarator-suffix
std::string P297(Phrase& p) { return ParenthesisedWithSuffix(p); }

// --- Abstract declarators ---------------------------------------------------

// abstract-declarator -> abstract-pointer | parenthesised-abstract-declarator
//                      | declarator-suffix
std::string P298(Phrase& p) { return Child0(p); }
std::string P299(Phrase& p) { return Child0(p); }
std::string P300(Phrase& p) { return Child0(p); }
// abstract-pointer -> "*"
std::string P307(Phrase&) { return "^"; }
// abstract-pointer -> "*" type-qualifier-list | "*" abstract-declarator
std::string P308(Phrase& p) { return Pointer(std::move(p[1])); }
std::string P309(Phrase& p) { return Pointer(std::move(p[1])); }
// abstract-pointer -> "*" type-qualifier-list abstract-declarator
// The qualifier mark and the inner text are joined without a blank.
std::string P310(Phrase& p) { return Pointer(std::move(p[1]) + p[2]); }
// parenthesised-abstract-declarator -> "(" abstract-pointer ")"
//   | "(" parenthesised-abstract-declarator ")" | "(" declarator-suffix ")"
std::string P311(Phrase& p) { return Parenthesised(p, 1); }
std::string P312(Phrase& p) { return Parenthesised(p, 1); }
std::string P313(Phrase& p) { return Parenthesised(p, 1); }
// parenthesised-abstract-declarator -> "(" abstract-pointer ")" declarator-suffix
std::string P314(Phrase& p) { return ParenthesisedWithSuffix(p); }

// --- Suffixes ---------------------------------------------------------------

// declarator-suffix -> array-suffix
std::string P301(Phrase& p) { return Child0(p); }
// declarator-suffix -> "(" ")"
std::string P302(Phrase&) { return "()"; }
// declarator-suffix -> "(" parameter-type-list ")"
std::string P303(Phrase& p) { return Parenthesised(p, 1); }
// array-suffix -> "[" "]": no blank before the element type.
std::string P304(Phrase&) { return ": array of"; }
// array-suffix -> "[" constant-expression "]": the size is not evaluated.
std::string P305(Phrase& p) { return ": array [0.." + p[1] + "-1] of "; }

// The bounds of the dimensions so far in an array suffix text: after its
// first "[" (all of it without one), up to the next "]" (nothing without one).
std::string ArrayBounds(std::string_view suffix) {
  if (const std::size_t open = suffix.find('['); open != std::string_view::npos) suffix.remove_prefix(open + 1);
  const std::size_t close = suffix.find(']');
  return close == std::string_view::npos ? std::string() : std::string(suffix.substr(0, close));
}

// array-suffix -> array-suffix "[" constant-expression "]": one Pascal array
// with the new dimension added to the bounds so far.
std::string P306(Phrase& p) { return ": array [" + ArrayBounds(p[0]) + ", 0.." + p[2] + "-1] of "; }

}  // namespace

// Productions 261 to 281 build declarators on the typedef-name token, which
// the scanner never delivers: they keep the default text.
void AddDeclaratorActions(ActionTable& t) {
  t[260] = P260;
  t[282] = P282;
  t[283] = P283;
  t[284] = P284;
  t[285] = P285;
  t[286] = P286;
  t[287] = P287;
  t[288] = P288;
  t[289] = P289;
  t[290] = P290;
  t[291] = P291;
  t[292] = P292;
  t[293] = P293;
  t[294] = P294;
  t[295] = P295;
  t[296] = P296;
  t[297] = P297;
  t[298] = P298;
  t[299] = P299;
  t[300] = P300;
  t[301] = P301;
  t[302] = P302;
  t[303] = P303;
  t[304] = P304;
  t[305] = P305;
  t[306] = P306;
  t[307] = P307;
  t[308] = P308;
  t[309] = P309;
  t[310] = P310;
  t[311] = P311;
  t[312] = P312;
  t[313] = P313;
  t[314] = P314;
}
