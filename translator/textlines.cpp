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
    const std::size_t breakLength = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    lines.push_back({start, i - start, breakLength});
    i += breakLength;
    start = i;
  }
  if (start < text.size()) lines.push_back({start, text.size() - start, 0});
  return lines;
}

std::optional<int> FirstLineBeyondLatin1(std::string_view utf8) {
  int line = 1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n' || (c == '\r' && (i + 1 == utf8.size() || utf8[i + 1] != '\n'))) ++line;
    if (c < 0x80) continue;
    // U+0080 to U+00FF are the two-byte forms led by C2 and C3.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      ++i;
      continue;
    }
    return line;
  }
  return std::nullopt;
}
