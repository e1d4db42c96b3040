// The lines of a text, as both programs split them: the panes' lines (and
// the commands' and files' lines, which are the panes' lines), and the lines
// of the settings file. A final line end starts no empty line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TextLine {
  std::size_t start = 0;        // byte offset of the line's first character
  std::size_t length = 0;       // its characters, without the line break
  std::size_t breakLength = 0;  // 2 for CR LF, 1 for LF or CR, 0 at the end
};

// What ends a line.
enum class LineBreaks {
  // CR LF, LF and a lone CR each end a line, as in the panes.
  Any,
  // LF ends a line, and a CR before it belongs to the line end; a lone CR is
  // a character of its line. The settings file's values (a folder's name)
  // may hold one.
  Lf,
};

// The lines of `text`, in order; an empty text has none.
std::vector<TextLine> SplitLines(std::string_view text, LineBreaks breaks = LineBreaks::Any);
// The same lines as strings.
std::vector<std::string> SplitLineTexts(std::string_view text, LineBreaks breaks = LineBreaks::Any);

// Replace `length` bytes from `start` by `text`: an edit of a pane's text
// that a command gives back, so that the window can apply it as one
// undoable step.
struct TextEdit {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string text;
};
