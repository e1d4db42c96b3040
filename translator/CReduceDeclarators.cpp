// Pointer, array, function and abstract declarators.
#include "CReduceActions.h"

void AddDeclaratorActions(ActionTable& /*table*/) {}
