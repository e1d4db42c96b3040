#include "TextPane.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>

TTextPane::TTextPane(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  SetForm(FileForm{});
}

void TTextPane::SetForm(const FileForm& form) {
  form_ = form;
  // The editor turns the line breaks of pasted text into this one too.
  setEolMode(EolModeOf(form.lineEnd));
}

void TTextPane::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(m & (Qt::AltModifier | Qt::ControlModifier)) && JoinsANeighbour()) {
    // The line break goes in as CR LF, which joins nothing, so that the new
    // line shows and the neighbour keeps its own line end.
    setEolMode(EolWindows);
    QsciScintilla::keyPressEvent(event);
    setEolMode(EolModeOf(form_.lineEnd));
    return;
  }
  if ((m & (Qt::AltModifier | Qt::ControlModifier)) && !event->text().isEmpty()) {
    QKeyEvent bare(event->type(), event->key(), m, event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), QString(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QsciScintilla::keyPressEvent(&bare);
    event->setAccepted(bare.isAccepted());
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

bool TTextPane::JoinsANeighbour() {
  const std::string_view eol = LineEndBytes(form_.lineEnd);
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = SendScintilla(SCI_GETSELECTIONEND);
  return (eol.front() == '\n' && start > 0 && SendScintilla(SCI_GETCHARAT, start - 1) == '\r') ||
         (eol.back() == '\r' && SendScintilla(SCI_GETCHARAT, end) == '\n');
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
