// Lines of a pane's text as the commands see them: the lines of a string
// list, where CR LF, LF or a lone CR ends a line and a final line break
// starts no empty line. Commands that rewrite lines give back the edit to
// make, so the window can apply it as one undoable step.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TextLine {
  std::size_t start = 0;        // byte offset of the line's first character
  std::size_t length = 0;       // its characters, without the line break
  std::size_t breakLength = 0;  // 2 for CR LF, 1 for LF or CR, 0 at the end
};

// The lines of `text`, in order; an empty text has none.
std::vector<TextLine> SplitLines(std::string_view text);

// Replace `length` bytes from `start` by `text`.
struct TextEdit {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string text;
};
