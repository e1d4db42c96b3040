#include "LumbMemo.h"

#include <QFont>

#include <stdexcept>

#include "LumbOpen.h"
#include "filebytes.h"

LumbPaneText PaneTextOf(std::string bytes, const std::string& fileName) {
  // CR LF to LF in place, in one pass; a lone CR stays (the pane shows it
  // as a line end, and it is saved as it came).
  std::size_t out = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0')
      throw std::runtime_error("File '" + fileName + "' holds a NUL byte (at byte " + std::to_string(i) +
                               ") and cannot be shown as text");
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    bytes[out++] = c;
  }
  bytes.resize(out);
  // The pane shows no empty line after the last line end.
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  LumbPaneText text;
  if (IsUtf8(bytes)) {
    text.utf8 = std::move(bytes);
  } else {
    text.utf8 = Latin1ToUtf8(bytes);
    text.latin1 = true;
  }
  return text;
}

TLumbMemo::TLumbMemo(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setEolMode(QsciScintilla::EolUnix);
  setWrapMode(QsciScintilla::WrapNone);
  setMarginWidth(1, 0);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
  SendScintilla(SCI_SETSCROLLWIDTH, 1L);
}

void TLumbMemo::Load(const LumbPaneText& text, const std::string& fileName) {
  // Loading is no edit: nothing goes to the undo history, which would
  // otherwise hold a second copy of the text.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
  SendScintilla(SCI_CLEARALL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETTEXT, static_cast<unsigned long>(0), text.utf8.c_str());
  SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  SendScintilla(SCI_GOTOPOS, 0L);
  fileName_ = fileName;
  latin1_ = text.latin1;
}

std::string TLumbMemo::Bytes() const {
  const long n = SendScintilla(SCI_GETLENGTH);
  if (n <= 0) return std::string();
  // The editor's own buffer, made contiguous: no copy but this one.
  const auto* p = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return std::string(p, static_cast<std::size_t>(n));
}

std::string TLumbMemo::FileBytes() const {
  return lumbrik::JoinCrLf(lumbrik::SplitLines(EncodeFileText(Bytes(), latin1_)));
}

void TLumbMemo::MarkSaved() { SendScintilla(SCI_SETSAVEPOINT); }

void TLumbMemo::AddLine(const QString& line) {
  const bool readOnly = isReadOnly();
  setReadOnly(false);
  append(length() > 0 ? "\n" + line : line);
  setReadOnly(readOnly);
}
