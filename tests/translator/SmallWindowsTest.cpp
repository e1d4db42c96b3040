// The Progress, About and User types windows, offscreen.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "about.h"
#include "errorbox.h"
#include "progress.h"
#include "qt_env.h"
#include "types.h"

namespace fs = std::filesystem;

// The form asks ProgressCloseAction, a global, on each close(): caNone refuses and leaves the
// window up, caHide lets it go. The global outlives the form, so a test that sets caNone must set
// it back.
TEST(ProgressWindow, CannotBeClosedWhileItsCloseActionIsNone) {
  Tprogressfrm form;
  EXPECT_EQ(form.windowTitle(), "Progress");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  ProgressCloseAction = caNone;
  form.show();
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  ProgressCloseAction = caHide;
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  // Hidden, not destroyed: it shows again for the next parse.
  ProgressCloseAction = caNone;
  form.show();
  EXPECT_TRUE(form.isVisible());
  // Put back to caHide so that this close() succeeds and the global is not left at caNone for
  // whatever runs next.
  ProgressCloseAction = caHide;
  form.close();
}

TEST(ProgressWindow, PercentIsKeptUnclampedAndShownClamped) {
  Tprogressfrm form;
  EXPECT_EQ(form.Percent(), 0);
  form.SetPercent(33);
  EXPECT_EQ(form.bar->value(), 33);
  // More than 100 is a real input: ProgressPercent(4, 3) gives 133 when the next lexeme lies past
  // the last line. Percent() must return it unchanged although the bar stops at 100.
  form.SetPercent(133);
  EXPECT_EQ(form.Percent(), 133);
  EXPECT_EQ(form.bar->value(), 100);
}

TEST(AboutWindow, TimerRunsOnlyWhileShownAndTheLabelTurns) {
  Taboutfrm form;
  EXPECT_EQ(form.windowTitle(), "About");
  EXPECT_EQ(form.size(), QSize(434, 195));
  EXPECT_EQ(form.Timer1->interval(), 100);
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_EQ(form.pascallbl->Angle(), 0);

  form.show();
  EXPECT_TRUE(form.Timer1->isActive());
  // One full turn in 30 ticks of 12 degrees.
  std::vector<int> angles;
  // The ticks are called by hand and no events are processed in between, so the real timer cannot
  // add one. Entry i holds 12 * (i + 1) modulo 360: index 28 gives 348, index 29 gives 360, stored
  // as 0.
  for (int i = 0; i < 30; ++i) {
    form.Timer1Timer();
    angles.push_back(form.pascallbl->Angle());
  }
  EXPECT_EQ(angles.front(), 12);
  EXPECT_EQ(angles[28], 348);
  EXPECT_EQ(angles.back(), 0);

  // The real timer turns the label while the window is open.
  form.Timer1Timer();
  // The tick by hand left the angle at 12, so anything above that needs at least one tick of the
  // real timer.
  EXPECT_TRUE(WaitUntil([&] { return form.pascallbl->Angle() > 12; }));

  form.close();
  EXPECT_FALSE(form.Timer1->isActive());
  const int frozen = form.pascallbl->Angle();
  // Longer than two intervals of 100 ms: a timer still running would have turned the label by now.
  QTest::qWait(250);
  EXPECT_EQ(form.pascallbl->Angle(), frozen);

  form.show();
  EXPECT_TRUE(form.Timer1->isActive());
  form.Timer1Timer();
  // Showing again goes on from the frozen angle instead of starting at 0. The modulo covers a
  // label that stopped at 348.
  EXPECT_EQ(form.pascallbl->Angle(), (frozen + 12) % 360);
  form.close();
}

TEST(AboutWindow, AnglesAreStoredModulo360) {
  // Declared before the label so that it is destroyed after it: a Qt parent deletes the children
  // it still has, which must not happen to an object on the stack.
  QWidget parent;
  TRotatingLabel label("Pascal", QRect(0, 0, 117, 117), &parent);
  label.SetAngle(372);
  EXPECT_EQ(label.Angle(), 12);
  label.SetAngle(360);
  EXPECT_EQ(label.Angle(), 0);
  // The remainder operator of C++ keeps the sign, so -12 % 360 alone would give -12; a negative
  // angle has to be brought up to 348.
  label.SetAngle(-12);
  EXPECT_EQ(label.Angle(), 348);
}

namespace {

// Drives the window with no real file dialog or error box: the tests set the names the dialogs
// return, click the buttons, then compare the grid, the files in a directory of their own and the
// messages collected in errors_.
class TypesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kestrom-typeswin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An aborted run never reaches TearDown, so files it left under the same test name are cleared
    // first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ShowErrorMessage = [this](QWidget*, const QString& m) { errors_.push_back(m); };
    // The names are read when a button is clicked, not here, so a test can change them between
    // clicks. An empty name stands for a cancelled dialog.
    form_.OpenDialog1 = [this] { return openName_; };
    form_.SaveDialog1 = [this] { return saveName_; };
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the whole table: setRowCount drops surplus rows, and setItem hands each new item to
  // the grid, which deletes the one it replaces.
  void SetRows(const std::vector<UserTypeRow>& rows) {
    form_.typesgrid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      form_.typesgrid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rows[r].first)));
      form_.typesgrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rows[r].second)));
    }
  }

  fs::path dir_;
  Ttypesform form_;
  QString openName_, saveName_;
  std::vector<QString> errors_;
};

// Binary mode keeps CR LF as it stands on disk, so the comparisons are byte for byte.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(TypesWindow, LayoutAndHints) {
  EXPECT_EQ(form_.windowTitle(), "User types");
  EXPECT_EQ(form_.typesgrid->columnCount(), 2);
  EXPECT_EQ(form_.typesgrid->rowCount(), 1);
  EXPECT_EQ(form_.RzToolbarButton1->toolTip(), "Open");
  EXPECT_EQ(form_.RzToolbarButton2->toolTip(), "Save");
  EXPECT_EQ(form_.RzToolbarButton3->toolTip(), "Add");
  EXPECT_EQ(form_.RzToolbarButton4->toolTip(), "Delete");
}

TEST_F(TypesWindow, AddAndDeleteRows) {
  SetRows({{"A", "TA"}, {"B", "TB"}, {"C", "TC"}});
  // Delete works on the current row, so B goes and C moves up.
  form_.typesgrid->setCurrentCell(1, 0);
  form_.RzToolbarButton4->click();
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"A", "TA"}, {"C", "TC"}}));
  form_.RzToolbarButton3->click();
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"A", "TA"}, {"C", "TC"}, {"", ""}}));

  // The last row is never deleted.
  SetRows({{"Only", "One"}});
  form_.RzToolbarButton4->click();
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"Only", "One"}}));
}

TEST_F(TypesWindow, TypingRightAfterAClickOnTheCurrentCellIsKept) {
  // A click on the cell that is already current followed at once by typing:
  // the name typed must end up in the cell, whether or not the typing is
  // done before a double click would have been over.
  form_.show();
  QApplication::setActiveWindow(&form_);
  // Without an active window focusWidget() is null; the ASSERT ends the test before a key is sent
  // to nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  form_.typesgrid->setCurrentCell(0, 0);
  const QRect cell = form_.typesgrid->visualRect(form_.typesgrid->model()->index(0, 0));
  QTest::mouseClick(form_.typesgrid->viewport(), Qt::LeftButton, {}, cell.center());
  // The focus widget is looked up again for each key, because the first one can open a cell editor
  // that takes the focus.
  for (const char c : std::string("MyType")) QTest::keyClick(QApplication::focusWidget(), c);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Outlasts the double-click interval, so whatever the click put off until then has happened
  // before the cell is read.
  QTest::qWait(QApplication::doubleClickInterval() + 200);
  EXPECT_EQ(form_.Rows().at(0).first, "MyType");
}

TEST_F(TypesWindow, SaveThenOpenGivesTheSameTable) {
  // Three rules of saving in one table: " A " is trimmed, its empty second cell is written as the
  // name itself, and a row without a name is left out. Two pairs remain, one cell a line.
  SetRows({{" A ", ""}, {"", "ignored"}, {"B", "TB"}});
  saveName_ = QString::fromStdString((dir_ / "t.txt").string());
  form_.RzToolbarButton2->click();
  EXPECT_EQ(ReadAll(dir_ / "t.txt"), "A\r\nA\r\nB\r\nTB\r\n");

  // Other rows go in first, so the result can only come from the file.
  SetRows({{"old", "rows"}, {"go", "away"}});
  openName_ = saveName_;
  form_.RzToolbarButton1->click();
  EXPECT_TRUE(errors_.empty());
  // k pairs give k + 1 rows, the last one empty.
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"A", "A"}, {"B", "TB"}, {"", ""}}));
}

TEST_F(TypesWindow, FailedOpenKeepsTheGridAndCancelDoesNothing) {
  SetRows({{"A", "TA"}, {"B", "TB"}});
  openName_ = QString::fromStdString((dir_ / "missing.txt").string());
  form_.RzToolbarButton1->click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains("missing.txt"));
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"A", "TA"}, {"B", "TB"}}));

  openName_.clear();
  saveName_.clear();
  form_.RzToolbarButton1->click();
  form_.RzToolbarButton2->click();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(form_.Rows().size(), 2u);

  // An empty file opens as an empty grid, one empty row; saved back, it
  // stays empty.
  std::ofstream(dir_ / "empty.txt").close();
  openName_ = saveName_ = QString::fromStdString((dir_ / "empty.txt").string());
  form_.RzToolbarButton1->click();
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"", ""}}));
  // The one empty row has no name, so nothing is written, not even a line break.
  form_.RzToolbarButton2->click();
  EXPECT_EQ(ReadAll(dir_ / "empty.txt"), "");
  EXPECT_EQ(errors_.size(), 1u);

  // A save that cannot be written is reported and the window stays usable.
  saveName_ = QString::fromStdString((dir_ / "no" / "such" / "t.txt").string());
  form_.RzToolbarButton2->click();
  EXPECT_EQ(errors_.size(), 2u);
}

TEST_F(TypesWindow, FilesAreReadAndWrittenAsThePanesDo) {
  // A single-byte file shows its characters and saves to the same bytes.
  const fs::path latin = dir_ / "latin.txt";
  // The byte E9 followed by CR is not valid UTF-8, so the file has to be read as single-byte text,
  // where E9 is e-acute.
  std::ofstream(latin, std::ios::binary) << "Foo\r\nT\xE9\r\n";
  openName_ = QString::fromStdString(latin.string());
  form_.RzToolbarButton1->click();
  ASSERT_TRUE(errors_.empty()) << errors_[0].toStdString();
  EXPECT_EQ(form_.typesgrid->item(0, 1)->text(), QString::fromUtf8("T\xC3\xA9"));
  saveName_ = QString::fromStdString((dir_ / "copy.txt").string());
  form_.RzToolbarButton2->click();
  // The grid holds Unicode text, yet the copy gets the single byte back: the encoding found on
  // opening is used for saving, under another name too.
  EXPECT_EQ(ReadAll(dir_ / "copy.txt"), "Foo\r\nT\xE9\r\n");

  // A NUL would cut a name short: the file is refused and the grid kept.
  const fs::path nul = dir_ / "nul.txt";
  // The length is given because a string built from the bare literal would end at the NUL; 10
  // counts the NUL and both CR LF pairs.
  std::ofstream(nul, std::ios::binary) << std::string("Foo\r\nT\0X\r\n", 10);
  openName_ = QString::fromStdString(nul.string());
  form_.RzToolbarButton1->click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains("NUL")) << errors_[0].toStdString();
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"Foo", "T\xC3\xA9"}, {"", ""}}));
}

TEST_F(TypesWindow, TypingGoesIntoTheFirstCellAsSoonAsTheWindowOpens) {
  SetRows({{"", ""}, {"B", "TB"}});
  // The current cell is put elsewhere first, so text arriving in row 0, column 0 shows that
  // opening the window moved it there.
  form_.typesgrid->setCurrentCell(1, 1);
  form_.show();
  QApplication::setActiveWindow(&form_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  for (const char c : std::string("MyType")) QTest::keyClick(QApplication::focusWidget(), c);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(50);  // the cell takes the editor's text once Return is handled
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"MyType", ""}, {"B", "TB"}}));
}

TEST_F(TypesWindow, MinimisingAndRestoringKeepsTheCurrentCell) {
  SetRows({{"Foo", "TFoo"}, {"", ""}});
  form_.show();
  QApplication::setActiveWindow(&form_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  // Opening made the first cell current; one step down leads to the empty row.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(form_.typesgrid->currentRow(), 1);

  form_.showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return form_.isMinimized(); }));
  form_.showNormal();
  QApplication::setActiveWindow(&form_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  // Restoring must not go back to the first cell as opening does, or "Bar" would replace "Foo".
  EXPECT_EQ(form_.typesgrid->currentRow(), 1);
  for (const char c : std::string("Bar")) QTest::keyClick(QApplication::focusWidget(), c);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(form_.Rows(), (std::vector<UserTypeRow>{{"Foo", "TFoo"}, {"Bar", ""}}));
}

TEST_F(TypesWindow, ASingleByteFileAsksBeforeItIsSavedAsUtf8) {
  const fs::path latin = dir_ / "latin.txt";
  std::ofstream(latin, std::ios::binary) << "Foo\r\nT\xE9\r\n";
  openName_ = saveName_ = QString::fromStdString(latin.string());
  form_.RzToolbarButton1->click();
  form_.typesgrid->item(0, 1)->setText(QString::fromUtf8("T\xE2\x82\xAC"));  // the euro sign: no single byte
  // No comes first because it leaves the file and the grid as they were, so the second save has to
  // ask again. Yes rewrites the file.
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    QString asked;
    // Queued before the click, since click() does not return until the modal box is answered; the
    // timer fires in the event loop of the box.
    QTimer::singleShot(0, [&asked, answer] {
      ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
      // A failed ASSERT only returns from this lambda. The guard stands ahead of the later checks
      // so that it acts on that way out too; a box left open would block the save.
      const RejectOnExit guard(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      asked = box->text();
      box->button(answer)->click();
    });
    form_.RzToolbarButton2->click();
    EXPECT_TRUE(asked.contains("Line 2")) << asked.toStdString();
    EXPECT_EQ(ReadAll(latin), answer == QMessageBox::No ? "Foo\r\nT\xE9\r\n" : "Foo\r\nT\xE2\x82\xAC\r\n");
  }
  EXPECT_TRUE(errors_.empty());
}
