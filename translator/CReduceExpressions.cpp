// Constants, string literals and expressions.
#include "CReduceActions.h"

void AddExpressionActions(ActionTable& /*table*/) {}
