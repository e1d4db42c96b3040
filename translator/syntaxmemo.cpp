#include "syntaxmemo.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <Qsci/qscilexer.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// The first local file among dropped data, or an empty name.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return QString();
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return QString();
}

}  // namespace

TSyntaxMemo::TSyntaxMemo(QWidget* parent) : TTextPane(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  connect(this, &QsciScintilla::linesChanged, this, &TSyntaxMemo::updateGutter);
  connect(
      this, &QsciScintillaBase::SCN_MODIFIED, this,
      [this](int, int type, const char*, int, int, int, int, int, int token, int) { fileUndoneOrRedone(type, token); });
}

void TSyntaxMemo::ApplySettings(const EditorSettings& s) {
  settings_ = s;
  if (QsciLexer* l = lexer()) {
    l->setDefaultFont(s.font);
    l->setFont(s.font);
    l->setDefaultPaper(s.background);
    l->setPaper(s.background);
  }
  setFont(s.font);
  setPaper(s.background);
  setTabWidth(s.tabWidth);
  setEdgeMode(s.showRightMargin ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
  setEdgeColumn(s.rightMargin);
  setAutoIndent(s.autoIndent);
  setMarginLineNumbers(0, true);
  if (s.gutter.isValid()) setMarginsBackgroundColor(s.gutter);
  if (s.selection.isValid()) {
    setSelectionForegroundColor(Qt::white);
    setSelectionBackgroundColor(s.selection);
  }
  gutterDigits_ = 0;
  updateGutter();
}

// Room for every digit of the highest line number, at least five. The editor
// draws the numbers right-aligned a few pixels in from the gutter's right
// edge, and cuts off what then overhangs its left edge: the gutter is one
// digit wider than the numbers, so that the first digit stays whole.
void TSyntaxMemo::updateGutter() {
  if (!settings_.showGutter) {
    gutterDigits_ = 0;
    setMarginWidth(0, 0);
    return;
  }
  const int digits = std::max(5, static_cast<int>(QString::number(std::max(lines(), 1)).size()));
  if (digits == gutterDigits_) return;
  gutterDigits_ = digits;
  setMarginWidth(0, QString(digits + 1, QLatin1Char('0')));
}

std::string TSyntaxMemo::Utf8Text() const {
  const int n = length();
  if (n == 0) return std::string();
  const QByteArray b = bytes(0, n);
  return std::string(b.constData(), static_cast<std::size_t>(n));
}

void TSyntaxMemo::SetUtf8Text(const std::string& text) {
  ApplyEdit(TextEdit{0, static_cast<std::size_t>(length()), text});
  SendScintilla(SCI_GOTOPOS, 0L);
}

void TSyntaxMemo::ApplyEdit(const TextEdit& e) {
  const Command command(this);
  beginUndoAction();
  SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(e.start), static_cast<long>(e.start + e.length));
  SendScintilla(SCI_REPLACETARGET, e.text.size(), e.text.data());
  endUndoAction();
}

namespace {

// Whether `size` bytes can be had now. The block is given back at once; it
// stands for what the editor is about to take in many pieces.
bool MemoryFree(std::size_t size) {
  // Called through a volatile pointer, so the pair is not left out as having
  // no effect.
  static void* (*volatile const allocate)(std::size_t) = std::malloc;
  void* block = allocate(size);
  if (!block) return false;
  std::free(block);
  return true;
}

// Line ends in a text, each a line the editor keeps data for.
std::size_t LineBreakCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }));
}

}  // namespace

// A failed allocation half way through a change of the editor's text cannot
// be taken back: the editor records some, and one that leaves it through a
// notification (its accessibility layer makes a copy of every text put in)
// leaves the document refusing every later change. So nothing is changed
// until the memory for the whole load is known to be there: what the editor
// will take (its text and style buffers grown for the old and the new text
// together, the undo history's copies of both texts, the data it keeps per
// line, each grown by copying, and the new text's copy as UTF-16) is tried
// first; then the buffers are grown, and the new text goes in ahead of the
// old, which is deleted only once the new text is in.
void TSyntaxMemo::LoadFileText(const std::string& bytes, const FileForm& form, const QString& fileName) {
  const auto old = static_cast<std::size_t>(length());
  const std::size_t size = old + bytes.size() + bytes.size() / 8 + 4096;
  const std::size_t perLine = 128 * (LineBreakCount(bytes) + static_cast<std::size_t>(lines()));
  if (!MemoryFree(2 * size + old + 3 * bytes.size() + perLine)) throw std::bad_alloc();
  SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
  SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(size));
  if (SendScintilla(SCI_GETSTATUS) != SC_STATUS_OK) {
    SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    throw std::bad_alloc();
  }

  // One command: whatever line ends the old and new texts bring together
  // for a moment are settled before the load ends.
  const Command command(this);
  FileChange change{{FileName, Form()}, {fileName, form}};
  change.load = true;
  change.unmodifiedBefore = !isModified();
  change.saves = saves_;
  const auto ok = [this] { return SendScintilla(SCI_GETSTATUS) == SC_STATUS_OK; };
  beginUndoAction();
  SendScintilla(SCI_SETTARGETRANGE, 0UL, 0L);
  SendScintilla(SCI_REPLACETARGET, bytes.size(), bytes.data());
  const bool inserted = ok() && static_cast<std::size_t>(length()) == old + bytes.size();
  if (inserted) {
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(bytes.size()), static_cast<long>(bytes.size() + old));
    SendScintilla(SCI_REPLACETARGET, 0UL, "");
  }
  if (!inserted || !ok() || static_cast<std::size_t>(length()) != bytes.size()) {
    // Not to be reached once the memory was there; the new text, when it
    // went in, is taken out again.
    endUndoAction();
    SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    if (inserted && static_cast<std::size_t>(length()) == old + bytes.size()) SendScintilla(SCI_UNDO);
    SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
    throw std::bad_alloc();
  }
  changeFileUndoably(change);
  endUndoAction();
  SendScintilla(SCI_GOTOPOS, 0L);
  setModified(false);
  savePointFile_ = {FileName, Form()};
}

void TSyntaxMemo::Saved(const QString& fileName, const FileForm& form) {
  FileName = fileName;
  SetForm(form);
  ++saves_;
  setModified(false);
  savePointFile_ = {FileName, Form()};
}

void TSyntaxMemo::EraseAll() {
  beginUndoAction();
  SendScintilla(SCI_CLEARALL);
  endUndoAction();
}

void TSyntaxMemo::SetNewText(const std::string& bytes) {
  beginUndoAction();
  SendScintilla(SCI_CLEARALL);
  if (Form() != FileForm{}) changeFileUndoably(FileChange{{FileName, Form()}, {FileName, FileForm{}}});
  ApplyEdit(TextEdit{0, 0, bytes});
  endUndoAction();
}

void TSyntaxMemo::changeFileUndoably(FileChange change) {
  FileName = change.after.name;
  SetForm(change.after.form);
  fileChanges_.push_back(std::move(change));
  SendScintilla(SCI_ADDUNDOACTION, static_cast<unsigned long>(fileChanges_.size()), 0L);
}

// The editor has one point at which the text counts as unmodified. Undoing
// or redoing a load moves it to where that undo or redo ends when the text
// there is its file's text; the point can only be set once the last step
// is done. A file change undone or redone on the way may have brought back
// a name from before the last Save: whenever the undo or redo ends at the
// unmodified point, the pane is tied to the file that point belongs to.
void TSyntaxMemo::fileUndoneOrRedone(int type, int token) {
  if ((type & SC_MOD_CONTAINER) && token >= 1 && static_cast<std::size_t>(token) <= fileChanges_.size()) {
    const FileChange& change = fileChanges_[static_cast<std::size_t>(token) - 1];
    const bool undo = (type & SC_PERFORMED_UNDO) != 0;
    const PaneFile& file = undo ? change.before : change.after;
    FileName = file.name;
    SetForm(file.form);
    if (change.load) unmodifiedAtEnd_ = change.saves == saves_ && (!undo || change.unmodifiedBefore);
  }
  if (type & SC_LASTSTEPINUNDOREDO) {
    if (unmodifiedAtEnd_) {
      setModified(false);
      savePointFile_ = {FileName, Form()};
    } else if (SendScintilla(SCI_GETMODIFY) == 0) {
      // isModified() still answers for the state before this step.
      FileName = savePointFile_.name;
      SetForm(savePointFile_.form);
    }
    unmodifiedAtEnd_ = false;
  }
}

void TSyntaxMemo::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QsciScintilla::dragEnterEvent(event);
}

void TSyntaxMemo::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QsciScintilla::dragMoveEvent(event);
}

void TSyntaxMemo::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) {
    TTextPane::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  emit FileDropped(file);
}
