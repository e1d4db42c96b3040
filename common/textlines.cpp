/*
 * Cuts a text into lines by offset in one forward scan, each record keeping its break's length,
 * from which the second function copies the lines without their breaks.
 */
#include "textlines.h"

std::vector<TextLine> SplitLines(std::string_view text, LineBreaks breaks) {
  std::vector<TextLine> lines;
  const std::string_view ends = breaks == LineBreaks::Any ? "\r\n" : "\n";
  std::size_t start = 0;
  for (std::size_t i = text.find_first_of(ends); i != std::string_view::npos; i = text.find_first_of(ends, start)) {
    std::size_t end = i, breakLength = 1;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      breakLength = 2;
    else if (text[i] == '\n' && breaks == LineBreaks::Lf && i > start && text[i - 1] == '\r') {
      // With Lf the search stops only at LF, so a CR before it is taken back: "a\r\nb" gives {0,
      // 1, 2}, then {3, 1, 0}.
      --end;
      breakLength = 2;
    }
    lines.push_back({start, end - start, breakLength});
    start = end + breakLength;
  }
  // A text ending in a break gets no empty last line, and an empty text gives none.
  if (start < text.size()) lines.push_back({start, text.size() - start, 0});
  return lines;
}

std::vector<std::string> SplitLineTexts(std::string_view text, LineBreaks breaks) {
  std::vector<std::string> texts;
  for (const TextLine& line : SplitLines(text, breaks)) texts.emplace_back(text.substr(line.start, line.length));
  return texts;
}
