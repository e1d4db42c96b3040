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
  if ((m & (Qt::AltModifier | Qt::ControlModifier)) && !event->text().isEmpty()) {
    QKeyEvent bare(event->type(), event->key(), m, event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), QString(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QsciScintilla::keyPressEvent(&bare);
    event->setAccepted(bare.isAccepted());
    return;
  }
  QsciScintilla::keyPressEvent(event);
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
