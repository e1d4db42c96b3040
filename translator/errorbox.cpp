/*
 * Runs a window command so that an exception ends that command alone and its message goes through
 * a replaceable function.
 */
#include "errorbox.h"

#include <QMessageBox>

#include <exception>
#include <new>

std::function<void(QWidget*, const QString&)> ShowErrorMessage = [](QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, "Kestrom", message);
};

void RunCommand(QWidget* parent, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, whose handler would show what() instead of
    // this sentence.
    ShowErrorMessage(parent, "There is not enough memory to finish the command");
  } catch (const std::exception& e) {
    ShowErrorMessage(parent, QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorMessage(parent, "Unknown error");
  }
}
