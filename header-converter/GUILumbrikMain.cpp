// Start-up of GUILumbrik: the application with its title, the main window,
// the message loop until the main window closes.
#include <QApplication>
#include <csignal>

#include "Main.h"

int main(int argc, char** argv) {
  // A file that would grow past the size limit must fail its write (EFBIG),
  // which the save reports, instead of ending the program with unsaved work.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName("GUI C Lumbrik Utility");

  TMainForm mainForm;
  mainForm.show();
  return app.exec();
}
