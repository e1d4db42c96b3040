#include "indent.h"

#include "textlines.h"

std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

namespace {

bool Holds(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

}  // namespace

// Walks the lines once. An END line moves out one step before it is written,
// a BEGIN line moves the lines after it in one step; the line after an IF or
// ELSE line gets two blanks more, unless it opens a BEGIN itself, without
// changing the step for the lines after it.
std::string IndentText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::string indent;
  std::string previousUpper;  // the line before, as already rewritten
  bool first = true;
  for (const TextLine& l : SplitLines(text)) {
    const std::string_view content = text.substr(l.start, l.length);
    if (Holds(UpperAscii(content), "END")) indent.resize(indent.size() >= 2 ? indent.size() - 2 : 0);
    std::string line = indent + std::string(content);
    std::string upper = UpperAscii(line);
    if (Holds(upper, "BEGIN")) indent += "  ";
    if (!first && (Holds(previousUpper, "IF") || Holds(previousUpper, "ELSE")) && !Holds(upper, "BEGIN")) {
      line.insert(0, 2, ' ');
      upper.insert(0, 2, ' ');
    }
    out += line;
    out += text.substr(l.start + l.length, l.breakLength);
    previousUpper = std::move(upper);
    first = false;
  }
  return out;
}
