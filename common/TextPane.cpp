#include "TextPane.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>
#include <memory>
#include <utility>

TTextPane::TTextPane(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  SetForm(FileForm{});
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if (editing_ == 0) return;
            if (type & SC_MOD_INSERTCHECK) insertionComing(position, length);
            if ((type & SC_MOD_BEFOREDELETE) && !(type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)))
              deletionComing(position, length);
          });
}

void TTextPane::SetForm(const FileForm& form) {
  form_ = form;
  // The editor turns the line breaks of pasted text into this one too.
  setEolMode(EolModeOf(form.lineEnd));
}

void TTextPane::keyPressEvent(QKeyEvent* event) {
  userEdit([&] {
    const Qt::KeyboardModifiers m = event->modifiers();
    if ((m & (Qt::AltModifier | Qt::ControlModifier)) && !event->text().isEmpty()) {
      QKeyEvent bare(event->type(), event->key(), m, event->nativeScanCode(), event->nativeVirtualKey(),
                     event->nativeModifiers(), QString(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
      QsciScintilla::keyPressEvent(&bare);
      event->setAccepted(bare.isAccepted());
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) coming_ = LineEndBytes(form_.lineEnd);
    QsciScintilla::keyPressEvent(event);
  });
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

char TTextPane::byteAt(long position) const { return static_cast<char>(SendScintilla(SCI_GETCHARAT, position)); }

void TTextPane::userEdit(const std::function<void()>& edit) {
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

void TTextPane::insertionComing(long position, long length) {
  std::string text = std::exchange(coming_, std::string());
  if (text.empty() || static_cast<long>(text.size()) != length) return;
  const bool joinsBefore = text.front() == '\n' && position > 0 && byteAt(position - 1) == '\r';
  const bool joinsAfter = text.back() == '\r' && byteAt(position) == '\n';
  if (!joinsBefore && !joinsAfter) return;
  if (joinsBefore) text.insert(0, 1, '\r');
  if (joinsAfter) text += '\n';
  SendScintilla(SCI_CHANGEINSERTION, static_cast<unsigned long>(text.size()), text.c_str());
}

void TTextPane::deletionComing(long position, long length) {
  if (position <= 0 || byteAt(position - 1) != '\r' || byteAt(position + length) != '\n') return;
  // The deletion and the CR that keeps the line ends apart are one step of
  // the undo history.
  if (!joinGroup_) {
    joinGroup_ = true;
    beginUndoAction();
  }
  joins_.push_back(position);
}

QByteArray TTextPane::fromMimeData(const QMimeData* source, bool& rectangular) const {
  const QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
  if (!rectangular)
    coming_ = WithLineEnds(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                           LineEndBytes(form_.lineEnd));
  return text;
}

void TTextPane::cut() {
  userEdit([this] { QsciScintilla::cut(); });
}

void TTextPane::paste() {
  userEdit([this] { QsciScintilla::paste(); });
}

void TTextPane::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (!menu) return;
  userEdit([&] { menu->exec(event->globalPos()); });
}

void TTextPane::mousePressEvent(QMouseEvent* event) {
  userEdit([&] { QsciScintilla::mousePressEvent(event); });
}

void TTextPane::dropEvent(QDropEvent* event) {
  userEdit([&] { QsciScintilla::dropEvent(event); });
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
