// Statements, function definitions and the translation unit.
#include "CReduceActions.h"

using namespace ctext;

namespace {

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

}  // namespace

void AddStatementActions(ActionTable& t) {
  t[241] = P241;
  t[242] = P242;
}
