// The shared help window: opens a file at a topic, one window a program,
// a clear message for a missing file.
#include <QApplication>
#include <QMessageBox>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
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

TEST(HelpPlacement, BesideTheOwnerWhereThereIsRoomElseCentredOverIt) {
  const QRect screen(0, 0, 1600, 1000);
  const QSize help(640, 520);
  struct Case {
    QRect owner;
    QPoint at;
  } cases[] = {
      {QRect(100, 100, 522, 420), QPoint(622, 100)},    // to the right
      {QRect(900, 200, 522, 420), QPoint(260, 200)},    // no room right: to the left
      {QRect(300, 50, 1000, 600), QPoint(480, 90)},     // no room either side: centred
      {QRect(100, 700, 522, 420), QPoint(622, 480)},    // kept on the screen
      {QRect(-50, -40, 1700, 1100), QPoint(480, 250)},  // an owner larger than the screen
  };
  for (const Case& c : cases)
    EXPECT_EQ(HelpPlacement(c.owner, help, screen), c.at)
        << c.owner.x() << "," << c.owner.y() << " " << c.owner.width() << "x" << c.owner.height();
  // A help window larger than the screen keeps its top left corner on it.
  EXPECT_EQ(HelpPlacement(QRect(100, 100, 200, 200), QSize(2000, 1200), screen), QPoint(0, 0));
  // A screen that does not start at 0,0.
  EXPECT_EQ(HelpPlacement(QRect(1700, 100, 522, 420), help, QRect(1600, 0, 1280, 1024)), QPoint(2222, 100));
}

TEST_F(HelpViewerTest, OpensOverTheWindowThatAskedAndEscClosesIt) {
  const QString file = writeHelp(kHelp);
  QMainWindow owner;
  owner.setGeometry(250, 200, 300, 200);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  ASSERT_TRUE(ShowHelp(&owner, file, "Welcome"));
  HelpViewer* viewer = CurrentHelp();
  ASSERT_TRUE(viewer);
  // The screen has no room beside the owner for the help window, which then
  // opens centred over it (to within the frame the window gained on show).
  ASSERT_LT(owner.screen()->availableGeometry().width(), 300 + 2 * viewer->width());
  auto offCentre = [&] {
    return (viewer->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength();
  };
  EXPECT_LE(offCentre(), 4) << viewer->x() << "," << viewer->y();

  // Esc closes it, wherever the focus is inside it.
  QTest::keyClick(viewer->Browser(), Qt::Key_Escape);
  EXPECT_FALSE(viewer->isVisible());

  // Shown again after the owner moved: beside it again.
  owner.move(260, 220);
  ASSERT_TRUE(ShowHelp(&owner, file, "Welcome"));
  EXPECT_EQ(CurrentHelp(), viewer);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_LE(offCentre(), 4) << viewer->x() << "," << viewer->y();
  QTest::keyClick(viewer, Qt::Key_Escape);
  EXPECT_FALSE(viewer->isVisible());
}

}  // namespace
