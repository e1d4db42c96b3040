// The shared help window: opens a file at a topic, one window a program,
// a clear message for a missing file.
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include "qt_env.h"

#include <fstream>

#include "HelpViewer.h"

namespace {

class HelpViewerTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseHelp(); }

  QString writeHelp(const char* html) {
    const QString path = dir_.filePath("help.html");
    std::ofstream(path.toStdString(), std::ios::binary) << html;
    return path;
  }

  QTemporaryDir dir_;
};

const char* kHelp =
    "<html><body><h1 id=\"Contents\">Contents</h1><p>first</p>"
    "<a href=\"#Welcome\">Welcome</a>"
    "<div style=\"height:3000px\"></div>"
    "<h2 id=\"Welcome\">Welcome</h2><p>Welcome text</p></body></html>";

TEST_F(HelpViewerTest, OpensTheFileAtItsTopicAndKeepsOneWindow) {
  const QString file = writeHelp(kHelp);
  ASSERT_TRUE(ShowHelp(nullptr, file, "Welcome"));
  HelpViewer* first = CurrentHelp();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->Browser()->source().fragment(), "Welcome");
  EXPECT_TRUE(first->Browser()->toPlainText().contains("Welcome text"));

  // Asking again reuses the window and moves to the new topic.
  ASSERT_TRUE(ShowHelp(nullptr, file, QString()));
  EXPECT_EQ(CurrentHelp(), first);
  EXPECT_TRUE(first->Browser()->source().fragment().isEmpty());

  CloseHelp();
  EXPECT_EQ(CurrentHelp(), nullptr);
}

TEST_F(HelpViewerTest, MissingFileGivesAMessageNamingItAndNoWindow) {
  const QString missing = dir_.filePath("nowhere.html");
  QString seen;
  QTimer::singleShot(0, [&seen] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        seen = box->text();
        box->accept();
      }
  });
  EXPECT_FALSE(ShowHelp(nullptr, missing, "Welcome"));
  EXPECT_EQ(seen, "Help file '" + missing + "' cannot be opened.");
  EXPECT_EQ(CurrentHelp(), nullptr);
}

TEST_F(HelpViewerTest, AMissingFileLaterKeepsTheOpenWindow) {
  ASSERT_TRUE(ShowHelp(nullptr, writeHelp(kHelp), "Welcome"));
  HelpViewer* viewer = CurrentHelp();
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->accept();
  });
  EXPECT_FALSE(ShowHelp(nullptr, dir_.filePath("gone.html"), "Welcome"));
  EXPECT_EQ(CurrentHelp(), viewer);
  EXPECT_TRUE(viewer->Browser()->toPlainText().contains("Welcome text"));
}

}  // namespace
