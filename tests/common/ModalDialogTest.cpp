// A file dialog run modally leaves no popup behind: the name field's
// completion list, up when Enter accepts the dialog, is closed with it.
#include <QAbstractItemView>
#include <QApplication>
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

}  // namespace
