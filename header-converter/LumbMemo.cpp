#include "LumbMemo.h"

#include <QFont>
#include <QKeyEvent>

#include <stdexcept>

#include "filebytes.h"

LumbPaneText PaneTextOf(std::string bytes, const std::string& fileName) {
  // One pass: refuse a NUL, count the kinds of line end.
  std::size_t crlf = 0, lf = 0, cr = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\0')
      throw std::runtime_error("File '" + fileName + "' holds a NUL byte (at byte " + std::to_string(i) +
                               ") and cannot be shown as text");
    if (c == '\n') {
      ++lf;
    } else if (c == '\r') {
      if (i + 1 < n && bytes[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else {
        ++cr;
      }
    }
  }
  LumbPaneText text;
  if (lf > crlf && lf >= cr)
    text.lineEnd = QsciScintilla::EolUnix;
  else if (cr > crlf && cr > lf)
    text.lineEnd = QsciScintilla::EolMac;
  // The pane shows no empty line after the last line end; Save puts it back.
  // A file that is nothing but a line end keeps it as its text: an empty
  // pane saves an empty file.
  std::size_t end = n;
  if (end > 0 && bytes[end - 1] == '\n') --end;
  if (end > 0 && bytes[end - 1] == '\r') --end;
  if (end == 0) end = n;
  text.finalLineEnd = bytes.substr(end);
  bytes.resize(end);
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
  // The programs write CR LF line ends.
  setEolMode(QsciScintilla::EolWindows);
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
  setEolMode(text.lineEnd);
  fileName_ = fileName;
  finalLineEnd_ = text.finalLineEnd;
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
  const std::string text = Bytes();
  if (text.empty()) return text;
  FileForm form;
  form.latin1 = latin1_;
  return EncodeFileText(text, form, fileName_) + finalLineEnd_;
}

void TLumbMemo::keyPressEvent(QKeyEvent* event) {
  const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (tab && (event->modifiers() & Qt::ControlModifier)) {
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    // The editor's own focusNextPrevChild keeps the focus for its Tab.
    QWidget::focusNextPrevChild(!back);
    event->accept();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void TLumbMemo::MarkSaved() { SendScintilla(SCI_SETSAVEPOINT); }

void TLumbMemo::AddLine(const QString& line) {
  const bool readOnly = isReadOnly();
  setReadOnly(false);
  append(length() > 0 ? "\n" + line : line);
  setReadOnly(readOnly);
  // The newest line is the one to read.
  const int last = lines() - 1;
  setCursorPosition(last, 0);
  ensureCursorVisible();
}
