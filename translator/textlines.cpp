/*
 * Cuts a text into lines in one forward pass, recording byte offsets and copying no characters.
 */
#include "textlines.h"

std::vector<TextLine> SplitLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    // The bounds test lets a CR as last byte count alone; "a\r\nb" gives {0, 1, 2}, then {3, 1,
    // 0}.
    const std::size_t breakLength = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    lines.push_back({start, i - start, breakLength});
    i += breakLength;
    start = i;
  }
  if (start < text.size()) lines.push_back({start, text.size() - start, 0});
  return lines;
}
