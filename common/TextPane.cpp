#include "TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Marks, hidden, on the bytes where a command brought a CR and an LF
// together: the editor moves them with every later change of the command,
// so that what is to be mended is found where it has gone, at no cost per
// change. On an LF that a lone CR before it joined (by a deletion between
// them, or an LF put in just after the CR); on a CR put in just before an LF.
constexpr int JoinedLf = QsciScintillaBase::INDIC_CONTAINER;
constexpr int JoinedCr = QsciScintillaBase::INDIC_CONTAINER + 1;
// Marks on a CR that ends, or an LF that begins, what the command put in.
// A CR and an LF that one command puts in side by side are one line end it
// makes, not two that join: the editor puts a CR LF in as a CR and then an
// LF when a rectangle pasted needs more lines than the text has.
constexpr int NewLineEnd = QsciScintillaBase::INDIC_CONTAINER + 2;

}  // namespace

TTextPane::TTextPane(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  SetForm(FileForm{});
  for (int indicator : {JoinedLf, JoinedCr, NewLineEnd})
    SendScintilla(SCI_INDICSETSTYLE, static_cast<unsigned long>(indicator), static_cast<long>(INDIC_HIDDEN));
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
            modified(position, type, text, length);
          });
}

void TTextPane::SetForm(const FileForm& form) {
  form_ = form;
  // The editor turns the line breaks of pasted text into this one too.
  setEolMode(EolModeOf(form.lineEnd));
}

TTextPane::Command::Command(TTextPane* pane) : pane_(pane) { pane_->beginCommand(); }

TTextPane::Command::~Command() { pane_->endCommand(); }

bool TTextPane::event(QEvent* event) {
  const Command command(this);
  return QsciScintilla::event(event);
}

bool TTextPane::viewportEvent(QEvent* event) {
  const Command command(this);
  return QsciScintilla::viewportEvent(event);
}

void TTextPane::keyPressEvent(QKeyEvent* event) {
  // The keys of the key map that take out a rectangle, or paste over a
  // selection, go through the pane's own cut, paste and clear.
  switch (boundCommand(event)) {
    case QsciCommand::Paste:
      paste();
      event->accept();
      return;
    case QsciCommand::SelectionCut:
      cut();
      event->accept();
      return;
    case QsciCommand::Delete:
    case QsciCommand::DeleteBack:
      if (clearRectangle()) {
        event->accept();
        return;
      }
      break;
    default: break;
  }
  const Qt::KeyboardModifiers m = event->modifiers();
  if ((m & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) && !event->text().isEmpty()) {
    QKeyEvent bare(event->type(), event->key(), m, event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), QString(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QsciScintilla::keyPressEvent(&bare);
    event->setAccepted(bare.isAccepted());
    return;
  }
  const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (lineBreak)
    coming_ = LineEndBytes(form_.lineEnd);
  else if (!event->text().isEmpty() && event->text().front() >= QChar(u' '))
    coming_ = event->text().toStdString();
  // The editor indents the new line in an undo step of its own: with the
  // line break it is one. Typing on either side of it still undoes as one
  // step each; without auto-indentation nothing changes.
  const bool indents = lineBreak && autoIndent();
  if (indents) beginUndoAction();
  QsciScintilla::keyPressEvent(event);
  if (indents) endUndoAction();
}

// Line ends under editing. A line break takes the file's line end, but an
// LF just after a lone CR, or a CR just before an LF, would make one CR LF
// with it; so would deleting what stands between a lone CR and an LF. The
// pane, and the file when it is loaded again, would then show one line end
// where there were two: a line break made would break no line, or an
// emptied line would vanish, and the line above would lose its own line end.
// Whatever changes the text (a key, a command of the editor's key map, a
// paste, a drop, a replacement), such a line break goes in as CR LF
// instead, and such an LF becomes CR LF: CR LF never joins a line end
// beside it. Undo and redo give back texts the pane held, and are left
// alone.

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

int TTextPane::boundCommand(const QKeyEvent* event) const {
  const Qt::KeyboardModifiers chord =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const int pressed = event->key() | static_cast<int>(chord);
  for (const QsciCommand* c : standardCommands()->commands())
    if (c->key() == pressed || c->alternateKey() == pressed) return c->command();
  return 0;
}

bool TTextPane::rectangleSelected() const {
  return !isReadOnly() && SendScintilla(SCI_SELECTIONISRECTANGLE) != 0 && SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
}

bool TTextPane::clearRectangle() {
  if (!rectangleSelected()) return false;
  const Command command(this);
  // Where the rectangle's corners stand, as lines and its left column: the
  // editor lays a rectangle out by lines, which a CR and an LF brought
  // together on the way would merge.
  const auto cornerLine = [this](int position) {
    return SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(position)));
  };
  const auto cornerColumn = [this](int position, int virtualSpace) {
    return SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(SendScintilla(position))) +
           SendScintilla(virtualSpace);
  };
  const long anchorLine = cornerLine(SCI_GETRECTANGULARSELECTIONANCHOR);
  const long caretLine = cornerLine(SCI_GETRECTANGULARSELECTIONCARET);
  const long column =
      std::min(cornerColumn(SCI_GETRECTANGULARSELECTIONANCHOR, SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE),
               cornerColumn(SCI_GETRECTANGULARSELECTIONCARET, SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE));
  std::vector<std::pair<long, long>> ranges;
  for (unsigned long r = 0, n = static_cast<unsigned long>(SendScintilla(SCI_GETSELECTIONS)); r < n; ++r)
    ranges.emplace_back(SendScintilla(SCI_GETSELECTIONNSTART, r), SendScintilla(SCI_GETSELECTIONNEND, r));
  std::sort(ranges.rbegin(), ranges.rend());
  beginUndoAction();
  for (const auto& [start, end] : ranges)
    if (end > start) SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(start), end - start);
  if (undoHeld_) mend();
  // A rectangle as wide as nothing is left at its left column, as the
  // editor leaves one.
  const auto place = [this, column](long line, int setPosition, int setVirtualSpace) {
    const long at = SendScintilla(SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
    SendScintilla(setPosition, static_cast<unsigned long>(at));
    SendScintilla(setVirtualSpace,
                  static_cast<unsigned long>(column - SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(at))));
  };
  place(anchorLine, SCI_SETRECTANGULARSELECTIONANCHOR, SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE);
  place(caretLine, SCI_SETRECTANGULARSELECTIONCARET, SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE);
  endUndoAction();
  return true;
}

char TTextPane::byteAt(long position) const { return static_cast<char>(SendScintilla(SCI_GETCHARAT, position)); }

void TTextPane::beginCommand() { ++commands_; }

void TTextPane::endCommand() {
  if (--commands_ > 0) return;
  coming_.clear();
  forgetNew();
  if (!undoHeld_) return;
  mend();
}

void TTextPane::modified(int position, int type, const char* text, int length) {
  if (mending_ || (type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO))) return;
  const long at = position, n = length;
  if (type & SC_MOD_INSERTCHECK) {
    std::string known = std::exchange(coming_, std::string());
    if (static_cast<long>(known.size()) != n) {
      // Text not known before it is in: whether it joins a neighbour shows
      // once it is, and is mended when the command ends, in its undo step.
      if ((at > 0 && byteAt(at - 1) == '\r') || byteAt(at) == '\n') holdUndo();
      return;
    }
    const bool joinsBefore = known.front() == '\n' && at > 0 && byteAt(at - 1) == '\r';
    const bool joinsAfter = known.back() == '\r' && byteAt(at) == '\n';
    if (!joinsBefore && !joinsAfter) return;
    if (joinsBefore) known.insert(0, 1, '\r');
    if (joinsAfter) known += '\n';
    SendScintilla(SCI_CHANGEINSERTION, static_cast<unsigned long>(known.size()), known.c_str());
    return;
  }
  if ((type & SC_MOD_INSERTTEXT) && text && n > 0) {
    if (text[0] == '\n' && at > 0 && byteAt(at - 1) == '\r' && !isNew(at - 1)) mark(JoinedLf, at);
    if (text[n - 1] == '\r' && byteAt(at + n) == '\n' && !isNew(at + n)) mark(JoinedCr, at + n - 1);
    if (text[0] == '\n') markNew(at);
    if (text[n - 1] == '\r') markNew(at + n - 1);
    return;
  }
  if ((type & SC_MOD_BEFOREDELETE) && at > 0 && byteAt(at - 1) == '\r' && byteAt(at + n) == '\n') {
    // The deletion and the CR that keeps the line ends apart are one step of
    // the undo history: the action opens before the deletion is recorded.
    holdUndo();
    mark(JoinedLf, at + n);
  }
}

void TTextPane::holdUndo() {
  if (!undoHeld_) {
    undoHeld_ = true;
    beginUndoAction();
  }
  if (commands_ == 0 && !mendQueued_) {
    mendQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      mendQueued_ = false;
      if (commands_ != 0) return;
      forgetNew();
      if (undoHeld_) mend();
    });
  }
}

bool TTextPane::isNew(long position) const {
  return newMarked_ && SendScintilla(SCI_INDICATORVALUEAT, static_cast<unsigned long>(NewLineEnd), position) != 0;
}

void TTextPane::markNew(long position) {
  newMarked_ = true;
  SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(NewLineEnd));
  SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(position), 1L);
}

void TTextPane::forgetNew() {
  if (!newMarked_) return;
  newMarked_ = false;
  SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(NewLineEnd));
  SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
}

void TTextPane::mark(int indicator, long position) {
  holdUndo();
  SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
  SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(position), 1L);
}

void TTextPane::mend() {
  mending_ = true;
  struct Join {
    long at;
    int indicator;
  };
  std::vector<Join> joins;
  const long length = SendScintilla(SCI_GETLENGTH);
  for (int indicator : {JoinedLf, JoinedCr}) {
    for (long at = 0; at < length;) {
      if (SendScintilla(SCI_INDICATORVALUEAT, static_cast<unsigned long>(indicator), at) != 0)
        for (long end = SendScintilla(SCI_INDICATOREND, static_cast<unsigned long>(indicator), at); at < end; ++at)
          joins.push_back({at, indicator});
      const long next = SendScintilla(SCI_INDICATOREND, static_cast<unsigned long>(indicator), at);
      if (next <= at) break;
      at = next;
    }
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, length);
  }
  // From the end, so that each mend leaves the places of the others.
  std::sort(joins.begin(), joins.end(), [](const Join& a, const Join& b) { return a.at > b.at; });
  const long targetStart = SendScintilla(SCI_GETTARGETSTART), targetEnd = SendScintilla(SCI_GETTARGETEND);
  for (const Join& j : joins) {
    long into;
    const char* with;
    if (j.indicator == JoinedLf) {
      if (byteAt(j.at) != '\n' || j.at == 0 || byteAt(j.at - 1) != '\r') continue;
      // The CR goes in ahead of the lone CR rather than after it, so that a
      // redo, which leaves the caret after what it puts back, leaves it at
      // the start of the emptied line and not inside its CR LF.
      into = j.at - 1;
      with = "\r";
    } else {
      if (byteAt(j.at) != '\r' || byteAt(j.at + 1) != '\n') continue;
      // The CR put in becomes a CR LF of its own.
      into = j.at + 1;
      with = "\n";
    }
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(into), into);
    SendScintilla(SCI_REPLACETARGET, 1UL, with);
    // A caret or anchor left inside the CR LF that the mend completes goes
    // to the start of the emptied line, or after the new line break.
    const long inside = j.indicator == JoinedLf ? j.at + 1 : into;
    const long out = j.indicator == JoinedLf ? j.at : into + 1;
    // A rectangle's own corners first: setting one lays its lines out
    // afresh.
    if (SendScintilla(SCI_SELECTIONISRECTANGLE) != 0) {
      if (SendScintilla(SCI_GETRECTANGULARSELECTIONANCHOR) == inside)
        SendScintilla(SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(out));
      if (SendScintilla(SCI_GETRECTANGULARSELECTIONCARET) == inside)
        SendScintilla(SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(out));
    }
    for (unsigned long s = 0, n = static_cast<unsigned long>(SendScintilla(SCI_GETSELECTIONS)); s < n; ++s) {
      if (SendScintilla(SCI_GETSELECTIONNCARET, s) == inside) SendScintilla(SCI_SETSELECTIONNCARET, s, out);
      if (SendScintilla(SCI_GETSELECTIONNANCHOR, s) == inside) SendScintilla(SCI_SETSELECTIONNANCHOR, s, out);
    }
  }
  SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(targetStart), targetEnd);
  undoHeld_ = false;
  endUndoAction();
  mending_ = false;
}

QByteArray TTextPane::fromMimeData(const QMimeData* source, bool& rectangular) const {
  const QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
  if (!rectangular)
    coming_ = WithLineEnds(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                           LineEndBytes(form_.lineEnd));
  return text;
}

void TTextPane::cut() {
  const Command command(this);
  if (!rectangleSelected()) {
    QsciScintilla::cut();
    return;
  }
  SendScintilla(SCI_COPY);
  clearRectangle();
}

void TTextPane::paste() {
  const Command command(this);
  // A rectangle is pasted line by line, counted from the top of the
  // selection: the selection is taken out first and the line ends that
  // joins kept apart, so that each line is found where it still is.
  bool rectangular = false;
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  if (clip && !isReadOnly() && SendScintilla(SCI_GETSELECTIONEMPTY) == 0) fromMimeData(clip, rectangular);
  if (!rectangular) {
    QsciScintilla::paste();
    return;
  }
  beginUndoAction();
  if (!clearRectangle()) {
    SendScintilla(SCI_CLEAR);
    if (undoHeld_) mend();
  }
  QsciScintilla::paste();
  endUndoAction();
}

void TTextPane::undo() {
  const Command command(this);
  QsciScintilla::undo();
}

void TTextPane::redo() {
  const Command command(this);
  QsciScintilla::redo();
}

void TTextPane::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (!menu) return;
  menu->exec(event->globalPos());
}

QsciScintilla::EolMode EolModeOf(LineEnd end) {
  switch (end) {
    case LineEnd::Lf: return QsciScintilla::EolUnix;
    case LineEnd::Cr: return QsciScintilla::EolMac;
    case LineEnd::CrLf: break;
  }
  return QsciScintilla::EolWindows;
}

std::optional<FileForm> FormToSave(QWidget* parent, const QString& title, std::string_view utf8, const FileForm& form,
                                   const QString& fileName) {
  if (!form.latin1) return form;
  const std::optional<int> line = FirstLineBeyondLatin1(utf8);
  if (!line) return form;
  const QString question = QString(
                               "Line %1 holds a character that a single-byte (Latin-1) file cannot hold.\n\n"
                               "Save %2 as UTF-8 instead?")
                               .arg(*line)
                               .arg(QFileInfo(fileName).fileName());
  if (QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
      QMessageBox::Yes)
    return std::nullopt;
  FileForm utf8Form = form;
  utf8Form.latin1 = false;
  return utf8Form;
}
