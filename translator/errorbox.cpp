#include "errorbox.h"

#include <QMessageBox>

#include <exception>

std::function<void(QWidget*, const QString&)> ShowErrorMessage = [](QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, "Kestrom", message);
};

void RunCommand(QWidget* parent, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowErrorMessage(parent, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorMessage(parent, "Unknown error");
  }
}

bool AskSaveAsUtf8(QWidget* parent, int line) {
  const QString question = QString(
                               "Line %1 holds a character that a single-byte (Latin-1) file cannot hold.\n\n"
                               "Save the file as UTF-8 instead?")
                               .arg(line);
  return QMessageBox::question(parent, "Kestrom", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}
