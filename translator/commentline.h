// Comment line: encloses one line of C text in "/*" and "*/", with no blanks
// added and without looking at comment marks already there.
#pragma once

#include <optional>
#include <string_view>

#include "textlines.h"

// The edit that comments out line `line` (counted from 1) of `text`; none
// when the text has no such line (an empty text, or the caret on the empty
// line after a final line break).
std::optional<TextEdit> CommentLineEdit(std::string_view text, int line);
