// Declarations, storage classes, qualifiers and type specifiers.
#include "CReduceActions.h"
#include "preprocess.h"

using namespace ctext;

namespace {

// basic-type-word -> USER_TYPE: the placeholder back to its Pascal name.
std::string P141(Phrase& p) { return UserTypeText(p.Lexeme(0)); }

}  // namespace

void AddDeclarationActions(ActionTable& t) {
  t[141] = P141;
}
