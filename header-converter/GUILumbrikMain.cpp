// Start-up of GUILumbrik: the application with its title, the main window,
// the message loop until the main window closes.
#include <QApplication>

#include "Main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("GUI C Lumbrik Utility");

  TMainForm mainForm;
  mainForm.show();
  return app.exec();
}
