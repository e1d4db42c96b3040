/*
 * Turns a line number counted from 1 into a replacement of that line's characters alone, leaving
 * its line break outside the marks.
 */
#include "commentline.h"

#include <string>

std::optional<TextEdit> CommentLineEdit(std::string_view text, int line) {
  const std::vector<TextLine> lines = SplitLines(text);
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return std::nullopt;
  const TextLine& l = lines[static_cast<std::size_t>(line) - 1];
  return TextEdit{l.start, l.length, "/*" + std::string(text.substr(l.start, l.length)) + "*/"};
}
