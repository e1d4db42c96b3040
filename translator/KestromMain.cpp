// Start-up of the Kestrom workbench: the application and its help file, its
// four windows in the order main window, About, Progress, User types, and
// the message loop.
#include <QApplication>
#include <csignal>
#include <QProxyStyle>

#include "about.h"
#include "main.h"
#include "progress.h"
#include "types.h"

namespace {

// Tool button hints appear after half a second.
class HintStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 500;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A file that would grow past the size limit must fail its write (EFBIG),
  // which the save reports, instead of ending the program with unsaved work.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  app.setStyle(new HintStyle);
  // Where the build put the help file; the program does not look for it
  // beside itself.
  HelpFile = QStringLiteral(KESTROM_HELP_FILE);

  TMainForm mainForm;
  MainForm = &mainForm;
  Taboutfrm about(&mainForm);
  aboutfrm = &about;
  Tprogressfrm progress(&mainForm);
  progressfrm = &progress;
  Ttypesform types(&mainForm);
  typesform = &types;

  mainForm.show();
  const int rc = app.exec();
  typesform = nullptr;
  progressfrm = nullptr;
  aboutfrm = nullptr;
  MainForm = nullptr;
  return rc;
}
