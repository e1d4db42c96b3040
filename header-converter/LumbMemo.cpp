#include "LumbMemo.h"

#include <QFont>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

PaneText PaneTextOf(std::string_view bytes, const std::string& fileName) {
  PaneText text = DecodeFileText(bytes, fileName);
  std::string& utf8 = text.utf8;
  // The pane shows no empty line after the last line end; Save puts it back.
  // A file that is nothing but a line end keeps it as its text, so that the
  // pane emptied saves no line end.
  const std::size_t n = utf8.size();
  std::size_t end = n;
  if (end > 0 && utf8[end - 1] == '\n') --end;
  if (end > 0 && utf8[end - 1] == '\r') --end;
  if (end == 0) end = n;
  const std::string_view held = std::string_view(utf8).substr(end);
  if (held == "\r\n")
    text.form.heldLastLineEnd = LineEnd::CrLf;
  else if (held == "\n")
    text.form.heldLastLineEnd = LineEnd::Lf;
  else if (held == "\r")
    text.form.heldLastLineEnd = LineEnd::Cr;
  utf8.resize(end);
  return text;
}

std::string PaneFileBytes(std::string_view utf8, const FileForm& form, const std::string& fileName) {
  std::string bytes = EncodeFileText(utf8, form, fileName);
  if (utf8.empty() || !form.heldLastLineEnd) return bytes;
  // A CR that ends the text and an LF after it would read back as one line
  // end, and the pane's last, empty line would be lost: the text's last line
  // ends as a new line does, or with CR LF where that is an LF alone.
  LineEnd last = *form.heldLastLineEnd;
  if (utf8.back() == '\r' && last == LineEnd::Lf) last = form.lineEnd == LineEnd::Lf ? LineEnd::CrLf : form.lineEnd;
  bytes += LineEndBytes(last);
  return bytes;
}

TLumbPaneDocument::TLumbPaneDocument(TLumbPaneDocument&& other) noexcept
    : pane_(other.pane_),
      document_(std::exchange(other.document_, nullptr)),
      form_(std::move(other.form_)),
      fileName_(std::move(other.fileName_)),
      caret_(other.caret_),
      anchor_(other.anchor_),
      firstLine_(other.firstLine_),
      xOffset_(other.xOffset_) {}

TLumbPaneDocument::~TLumbPaneDocument() {
  if (document_) pane_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document_);
}

TLumbMemo::TLumbMemo(QWidget* parent) : TTextPane(parent) {
  setWrapMode(QsciScintilla::WrapNone);
  setMarginWidth(1, 0);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
  SendScintilla(SCI_SETSCROLLWIDTH, 1L);
  // The programs end every line they write with CR LF.
  FileForm form;
  form.heldLastLineEnd = LineEnd::CrLf;
  SetForm(form);
}

TLumbMemo::DocumentSettings TLumbMemo::documentSettings() const {
  return {SendScintilla(SCI_GETCODEPAGE), SendScintilla(SCI_GETTABWIDTH),   SendScintilla(SCI_GETINDENT),
          SendScintilla(SCI_GETUSETABS),  SendScintilla(SCI_GETTABINDENTS), SendScintilla(SCI_GETBACKSPACEUNINDENTS),
          SendScintilla(SCI_GETREADONLY)};
}

void TLumbMemo::applyDocumentSettings(const DocumentSettings& s, const FileForm& form) {
  SendScintilla(SCI_SETCODEPAGE, s.codePage);
  SendScintilla(SCI_SETTABWIDTH, s.tabWidth);
  SendScintilla(SCI_SETINDENT, s.indent);
  SendScintilla(SCI_SETUSETABS, s.useTabs);
  SendScintilla(SCI_SETTABINDENTS, s.tabIndents);
  SendScintilla(SCI_SETBACKSPACEUNINDENTS, s.backspaceUnindents);
  SendScintilla(SCI_SETREADONLY, s.readOnly);
  SetForm(form);
}

namespace {

// Runs a message of the editor's that may want memory; false when it ran
// out. The editor may catch the failure itself and report it only in its
// status, or let it go through.
bool Fits(QsciScintillaBase* editor, const std::function<void()>& message) {
  editor->SendScintilla(QsciScintillaBase::SCI_SETSTATUS, static_cast<long>(QsciScintillaBase::SC_STATUS_OK));
  const bool fits = FitsInMemory(message) &&
                    editor->SendScintilla(QsciScintillaBase::SCI_GETSTATUS) != QsciScintillaBase::SC_STATUS_BADALLOC;
  editor->SendScintilla(QsciScintillaBase::SCI_SETSTATUS, static_cast<long>(QsciScintillaBase::SC_STATUS_OK));
  return fits;
}

}  // namespace

bool TLumbMemo::setDocument(void* document, void* fallback) {
  if (Fits(this, [&] { SendScintilla(SCI_SETDOCPOINTER, 0UL, document); })) return true;
  SendScintilla(SCI_SETDOCPOINTER, 0UL, fallback);
  return false;
}

TLumbPaneDocument TLumbMemo::Prepare(const PaneText& text, const std::string& fileName) {
  void* document = nullptr;
  if (!Fits(this,
            [&] {
              document = reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT,
                                                               static_cast<unsigned long>(text.utf8.size()),
                                                               static_cast<long>(SC_DOCUMENTOPTION_DEFAULT)));
            }) ||
      !document) {
    if (document) SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    throw std::bad_alloc();
  }
  // The editor fills only the document it shows: the new one is shown while
  // it is filled, with no signal, and the pane's own put back before
  // anything is painted. Loading is no edit: nothing goes to the undo
  // history, which would otherwise hold a second copy of the text.
  const QSignalBlocker quiet(this);
  TLumbPaneDocument own = Show(TLumbPaneDocument(this, document, text.form, fileName));
  const long readOnly = SendScintilla(SCI_GETREADONLY);
  SendScintilla(SCI_SETREADONLY, 0L);
  SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
  const bool filled = Fits(this, [&] { SendScintilla(SCI_SETTEXT, static_cast<unsigned long>(0), text.utf8.c_str()); });
  SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
  SendScintilla(SCI_SETREADONLY, readOnly);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  TLumbPaneDocument prepared = Show(std::move(own));
  if (!filled) throw std::bad_alloc();
  prepared.caret_ = prepared.anchor_ = prepared.firstLine_ = prepared.xOffset_ = 0;
  return prepared;
}

TLumbPaneDocument TLumbMemo::Show(TLumbPaneDocument document) {
  void* shown = reinterpret_cast<void*>(SendScintilla(SCI_GETDOCPOINTER));
  SendScintilla(SCI_ADDREFDOCUMENT, 0UL, shown);
  TLumbPaneDocument previous(this, shown, Form(), fileName_);
  previous.caret_ = SendScintilla(SCI_GETCURRENTPOS);
  previous.anchor_ = SendScintilla(SCI_GETANCHOR);
  previous.firstLine_ = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  previous.xOffset_ = SendScintilla(SCI_GETXOFFSET);
  const DocumentSettings settings = documentSettings();
  const bool done = setDocument(document.document_, shown);
  // The view shows its document from the start: the caret and the scroll
  // go where they were.
  const TLumbPaneDocument& now = done ? document : previous;
  SendScintilla(SCI_SETSEL, now.anchor_, now.caret_);
  SendScintilla(SCI_SETFIRSTVISIBLELINE, now.firstLine_);
  SendScintilla(SCI_SETXOFFSET, now.xOffset_);
  if (!done) throw std::bad_alloc();
  applyDocumentSettings(settings, document.form_);
  fileName_ = document.fileName_;
  return previous;
}

void TLumbMemo::Load(const PaneText& text, const std::string& fileName) { Show(Prepare(text, fileName)); }

std::string TLumbMemo::Utf8Text() const {
  const long n = SendScintilla(SCI_GETLENGTH);
  if (n <= 0) return std::string();
  // The editor's own buffer, made contiguous: no copy but this one.
  const auto* p = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return std::string(p, static_cast<std::size_t>(n));
}

std::string TLumbMemo::FileBytes() const { return PaneFileBytes(Utf8Text(), Form(), fileName_); }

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
