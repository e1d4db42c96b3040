#include "syntaxmemo.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMimeData>
#include <QUrl>
#include <Qsci/qscilexer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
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
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int token, int) {
            if (editing_ > 0 && (type & SC_MOD_INSERTCHECK)) insertionComing(position, length);
            if (editing_ > 0 && (type & SC_MOD_BEFOREDELETE) && !(type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)))
              deletionComing(position, length);
            fileUndoneOrRedone(type, token);
          });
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

std::string TSyntaxMemo::Bytes() const {
  const int n = length();
  if (n == 0) return std::string();
  const QByteArray b = bytes(0, n);
  return std::string(b.constData(), static_cast<std::size_t>(n));
}

void TSyntaxMemo::SetBytes(const std::string& text) {
  ApplyEdit(TextEdit{0, static_cast<std::size_t>(length()), text});
  SendScintilla(SCI_GOTOPOS, 0L);
}

void TSyntaxMemo::ApplyEdit(const TextEdit& e) {
  beginUndoAction();
  SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(e.start), static_cast<long>(e.start + e.length));
  SendScintilla(SCI_REPLACETARGET, e.text.size(), e.text.data());
  endUndoAction();
}

void TSyntaxMemo::LoadBytes(const std::string& bytes, const FileForm& form, const QString& fileName) {
  FileChange change{{FileName, Form()}, {fileName, form}};
  change.load = true;
  change.unmodifiedBefore = !isModified();
  change.saves = saves_;
  beginUndoAction();
  ApplyEdit(TextEdit{0, static_cast<std::size_t>(length()), bytes});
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
  if (Form() != FileForm{}) changeFileUndoably(FileChange{{FileName, Form()}, {FileName, FileForm{}}});
  endUndoAction();
}

void TSyntaxMemo::SetNewText(const std::string& bytes) {
  beginUndoAction();
  EraseAll();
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

// Line ends under editing. A line break takes the file's line end, but an
// LF just after a lone CR, or a CR just before an LF, would make one CR LF
// with it; so would deleting what stands between a lone CR and an LF. The
// pane, and the file when it is loaded again, would then show one line end
// where the user left two: a line break typed would break no line, or an
// emptied line would vanish, and the line above would lose its own line end.
// Such a line break goes in as CR LF instead, and such an LF becomes CR LF:
// CR LF never joins a line end beside it.

namespace {

// The text with every line break (CR LF, LF or a lone CR) made `lineEnd`,
// as the editor turns the line breaks of what is pasted or dropped.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += lineEnd;
  }
  return out;
}

}  // namespace

char TSyntaxMemo::byteAt(long position) const { return static_cast<char>(SendScintilla(SCI_GETCHARAT, position)); }

void TSyntaxMemo::userEdit(const std::function<void()>& edit) {
  ++editing_;
  edit();
  if (--editing_ > 0) return;
  coming_.clear();
  std::vector<long> joins = std::exchange(joins_, {});
  std::sort(joins.rbegin(), joins.rend());
  for (long at : joins) {
    if (byteAt(at - 1) != '\r' || byteAt(at) != '\n') continue;
    // The CR goes in ahead of the lone CR rather than after it, so that a
    // redo, which leaves the caret after what it puts back, leaves it at the
    // start of the emptied line and not inside its CR LF; so does this edit.
    const long caret = SendScintilla(SCI_GETCURRENTPOS), anchor = SendScintilla(SCI_GETANCHOR);
    SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(at - 1), "\r");
    SendScintilla(SCI_SETSEL, anchor + (anchor > at ? 1 : 0), caret + (caret > at ? 1 : 0));
  }
  if (joinGroup_) {
    joinGroup_ = false;
    endUndoAction();
  }
}

void TSyntaxMemo::insertionComing(long position, long length) {
  std::string text = std::exchange(coming_, std::string());
  if (text.empty() || static_cast<long>(text.size()) != length) return;
  const bool joinsBefore = text.front() == '\n' && position > 0 && byteAt(position - 1) == '\r';
  const bool joinsAfter = text.back() == '\r' && byteAt(position) == '\n';
  if (!joinsBefore && !joinsAfter) return;
  if (joinsBefore) text.insert(0, 1, '\r');
  if (joinsAfter) text += '\n';
  SendScintilla(SCI_CHANGEINSERTION, static_cast<unsigned long>(text.size()), text.c_str());
}

void TSyntaxMemo::deletionComing(long position, long length) {
  if (position <= 0 || byteAt(position - 1) != '\r' || byteAt(position + length) != '\n') return;
  // The deletion and the CR that keeps the line ends apart are one step of
  // the undo history.
  if (!joinGroup_) {
    joinGroup_ = true;
    beginUndoAction();
  }
  joins_.push_back(position);
}

void TSyntaxMemo::keyPressEvent(QKeyEvent* event) {
  userEdit([&] {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      coming_ = LineEndBytes(Form().lineEnd);
    TTextPane::keyPressEvent(event);
  });
}

QByteArray TSyntaxMemo::fromMimeData(const QMimeData* source, bool& rectangular) const {
  const QByteArray text = TTextPane::fromMimeData(source, rectangular);
  if (!rectangular)
    coming_ = WithLineEnds(std::string_view(text.constData(), text.size()), LineEndBytes(Form().lineEnd));
  return text;
}

void TSyntaxMemo::cut() {
  userEdit([this] { TTextPane::cut(); });
}

void TSyntaxMemo::paste() {
  userEdit([this] { TTextPane::paste(); });
}

// The editor's own context menu, run to its end here, so that its Cut,
// Paste and Delete are edits of the user's as the keys are.
void TSyntaxMemo::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (!menu) return;
  userEdit([&] { menu->exec(event->globalPos()); });
}

// A middle click pastes the selection of the window system.
void TSyntaxMemo::mousePressEvent(QMouseEvent* event) {
  userEdit([&] { TTextPane::mousePressEvent(event); });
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
    userEdit([&] { QsciScintilla::dropEvent(event); });
    return;
  }
  event->acceptProposedAction();
  emit FileDropped(file);
}
