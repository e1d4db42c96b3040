// A file dialog run modally leaves no popup behind: the name field's
// completion list, up when Enter accepts the dialog, is closed with it.
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include "ModalDialog.h"
#include "qt_env.h"

namespace {

TEST(ModalDialog, NoPopupOutlivesAFileDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"alpha.c", "alpine.c"}) std::ofstream(dir.filePath(name).toStdString()) << "x";

  for (bool accept : {true, false}) {
    QFileDialog dialog(nullptr, "Open", dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QCompleter* completer = nullptr;
    // Once the dialog is up: a name typed, its completion list shown, and
    // the dialog closed while the list is still up, as Enter in the name
    // field does.
    QTimer::singleShot(0, &dialog, [&] {
      const RejectOnExit guard(&dialog);
      ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
      auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(edit);
      edit->setFocus();
      QTest::keyClicks(edit, "alpha.c");
      completer = edit->completer();
      ASSERT_TRUE(completer);
      ASSERT_TRUE(WaitUntil([&] { return completer->popup()->isVisible(); }));
      if (accept)
        static_cast<QDialog&>(dialog).accept();
      else
        dialog.reject();
    });
    EXPECT_EQ(ExecModal(dialog), accept ? QDialog::Accepted : QDialog::Rejected);
    ASSERT_TRUE(completer);
    EXPECT_FALSE(completer->popup()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

// A popup that refuses to close until it has been asked `refusals` times.
class StubbornPopup : public QWidget {
 public:
  explicit StubbornPopup(int refusals) : QWidget(nullptr, Qt::Popup), refusals_(refusals) {}
  int asked = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (++asked <= refusals_)
      event->ignore();
    else
      event->accept();
  }

 private:
  int refusals_;
};

TEST(ModalDialog, APopupThatRefusesToCloseIsAskedOnce) {
  QDialog dialog;
  // Enough refusals that asking again and again would show, few enough
  // that it still ends.
  StubbornPopup popup(1000);
  QTimer::singleShot(0, &dialog, [&] {
    const RejectOnExit guard(&dialog);
    popup.show();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == &popup; }));
    dialog.reject();
  });
  EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
  EXPECT_EQ(popup.asked, 1);
  // It was left up, as it asked.
  EXPECT_TRUE(popup.isVisible());
  popup.hide();
}

}  // namespace
