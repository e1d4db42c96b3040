#include "LumbMemo.h"

#include <QFont>
#include <QKeyEvent>

#include <utility>

LumbPaneText PaneTextOf(std::string_view bytes, const std::string& fileName) {
  PaneText decoded = DecodeFileText(bytes, fileName);
  LumbPaneText text;
  text.form = decoded.form;
  std::string& utf8 = decoded.utf8;
  // The pane shows no empty line after the last line end; Save puts it back.
  // A file that is nothing but a line end keeps it as its text, so that the
  // pane emptied saves no line end.
  const std::size_t n = utf8.size();
  std::size_t end = n;
  if (end > 0 && utf8[end - 1] == '\n') --end;
  if (end > 0 && utf8[end - 1] == '\r') --end;
  if (end == 0) end = n;
  text.finalLineEnd = utf8.substr(end);
  utf8.resize(end);
  text.utf8 = std::move(utf8);
  return text;
}

TLumbMemo::TLumbMemo(QWidget* parent) : TTextPane(parent) {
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
  SetForm(text.form);
  fileName_ = fileName;
  finalLineEnd_ = text.finalLineEnd;
}

std::string TLumbMemo::Bytes() const {
  const long n = SendScintilla(SCI_GETLENGTH);
  if (n <= 0) return std::string();
  // The editor's own buffer, made contiguous: no copy but this one.
  const auto* p = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return std::string(p, static_cast<std::size_t>(n));
}

std::string TLumbMemo::FileBytes(std::string_view utf8, const FileForm& form, const std::string& fileName) const {
  std::string bytes = EncodeFileText(utf8, form, fileName);
  if (!utf8.empty()) bytes += LastLineEnd(utf8, form.lineEnd);
  return bytes;
}

std::string TLumbMemo::FileBytes() const { return FileBytes(Bytes(), Form(), fileName_); }

std::string_view TLumbMemo::LastLineEnd(std::string_view utf8, LineEnd newLine) const {
  // A CR that ends the text and an LF after it would read back as one line
  // end, and the pane's last, empty line would be lost: the text's last line
  // ends as a new line does, or with CR LF where that is an LF alone.
  if (utf8.back() == '\r' && finalLineEnd_ == "\n")
    return newLine == LineEnd::Lf ? LineEndBytes(LineEnd::CrLf) : LineEndBytes(newLine);
  return finalLineEnd_;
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
  TTextPane::keyPressEvent(event);
}

void TLumbMemo::MarkSaved() { SendScintilla(SCI_SETSAVEPOINT); }

void TLumbMemo::Saved(const FileForm& form) {
  SetForm(form);
  MarkSaved();
}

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
