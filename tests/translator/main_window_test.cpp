// The main window, offscreen, with the real scanner and parser tables.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>

#include <map>

#include "KsResource.h"
#include "KsYaccU.h"
#include "about.h"
#include "errorbox.h"
#include "main.h"
#include "progress.h"
#include "qt_env.h"
#include "types.h"

namespace {

// The four windows, made as the program makes them.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowErrorMessage = [this](QWidget*, const QString& m) { errors.push_back(m); };
    form = new TMainForm;
    MainForm = form;
    aboutfrm = new Taboutfrm(form);
    progressfrm = new Tprogressfrm(form);
    typesform = new Ttypesform(form);
    form->show();
  }
  void TearDown() override {
    delete form;
    MainForm = nullptr;
    aboutfrm = nullptr;
    progressfrm = nullptr;
    typesform = nullptr;
  }

  // Menu paths of every action, "File > Open... > C file...".
  std::map<QAction*, QString> MenuPaths() {
    std::map<QAction*, QString> paths;
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& prefix) {
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString path = prefix + " > " + a->text();
        if (a->menu())
          walk(a->menu(), path);
        else
          paths[a] = path;
      }
    };
    for (QAction* top : form->menuBar()->actions()) walk(top->menu(), top->text());
    return paths;
  }

  int RedLines() {
    int n = 0;
    for (int l = 0; l < form->Cmemo->lines(); ++l)
      if (form->Cmemo->markersAtLine(l) & (1u << TMainForm::ErrorMarker)) ++n;
    return n;
  }

  TMainForm* form = nullptr;
  std::vector<QString> errors;
};

}  // namespace

TEST_F(MainWindow, CaptionsMenusHintsAndEnabledStates) {
  EXPECT_EQ(form->windowTitle(), "Kestrom workshop");
  EXPECT_EQ(form->size(), QSize(522, 420));
  EXPECT_EQ(form->findChild<QLabel*>("SourceLabel")->text(), "Source");
  EXPECT_EQ(form->findChild<QLabel*>("PascalLabel")->text(), "Pascal text");
  EXPECT_EQ(form->Status->text(), "");

  struct Item {
    QAction* action;
    const char* path;  // menu path, or "" for a toolbar button
    const char* hint;  // toolbar hint, or "" for a menu item
    bool enabled;
    bool visible;
  };
  const std::vector<Item> items = {
      {form->Cfile1, "File > Open... > C file...", "", true, true},
      {form->Pascalfile1, "File > Open... > Pascal file...", "", true, true},
      {form->C1, "File > Save... > C file...", "", true, true},
      {form->Pascalfile2, "File > Save... > Pascal file...", "", false, true},
      {form->Exit1, "File > Exit", "", true, true},
      {form->Translate1, "Tools > Translate", "", true, true},
      {form->Indent1, "Tools > Indent", "", true, true},
      {form->ConvertUNIXtoDOS1, "Tools > Convert UNIX to DOS", "", true, true},
      {form->Fullunit1, "Options > C settings > Full unit", "", true, true},
      {form->Pieceofcpde1, "Options > C settings > Piece of code", "", true, true},
      {form->Userdefinedtypes1, "Options > User defined types...", "", true, true},
      {form->Ceditoroptions1, "Options > C editor options...", "", true, true},
      {form->PascalEditorOptions1, "Options > Pascal Editor Options...", "", true, true},
      {form->Help2, "Help > Help", "", true, true},
      {form->About1, "Help > About", "", true, true},
      {form->RzToolbarButton1, "", "Open C file", true, true},
      {form->RzToolbarButton2, "", "Save C file", true, true},
      {form->RzToolbarButton3, "", "Cut", true, true},
      {form->RzToolbarButton4, "", "Copy", true, true},
      {form->RzToolbarButton5, "", "Paste", true, true},
      {form->RzToolbarButton15, "", "Comment line", true, true},
      {form->RzToolbarButton13, "", "Erase", true, true},
      {form->RzToolbarButton6, "", "Translate", true, true},
      // Hidden actions cannot be triggered: Qt counts them disabled.
      {form->RzToolbarButton7, "", "Open Pascal file", false, false},
      {form->RzToolbarButton8, "", "Save Pascal file", false, false},
      {form->RzToolbarButton9, "", "Cut", true, true},
      {form->RzToolbarButton10, "", "Copy", true, true},
      {form->RzToolbarButton11, "", "Paste", true, true},
      {form->RzToolbarButton14, "", "Erase", true, true},
      {form->RzToolbarButton12, "", "Ident", true, true},
  };
  const std::map<QAction*, QString> paths = MenuPaths();
  EXPECT_EQ(paths.size(), 15u);
  for (const Item& it : items) {
    SCOPED_TRACE(it.action->objectName().toStdString());
    EXPECT_EQ(it.action->isEnabled(), it.enabled);
    EXPECT_EQ(it.action->isVisible(), it.visible);
    if (*it.path) {
      ASSERT_TRUE(paths.count(it.action));
      EXPECT_EQ(paths.at(it.action), it.path);
    } else {
      EXPECT_EQ(it.action->toolTip(), it.hint);
      EXPECT_FALSE(paths.count(it.action));
    }
  }
  // Toolbar order, with the spacers.
  auto order = [](QToolBar* bar) {
    QStringList names;
    for (QAction* a : bar->actions()) names << (a->isSeparator() ? QString("-") : a->objectName());
    return names.join(' ');
  };
  EXPECT_EQ(order(form->RzToolbar1),
            "RzToolbarButton1 RzToolbarButton2 - RzToolbarButton3 RzToolbarButton4 RzToolbarButton5 "
            "RzToolbarButton15 RzToolbarButton13 - RzToolbarButton6");
  EXPECT_EQ(order(form->RzToolbar2),
            "RzToolbarButton7 RzToolbarButton8 - RzToolbarButton9 RzToolbarButton10 RzToolbarButton11 "
            "RzToolbarButton14 - RzToolbarButton12");
  EXPECT_TRUE(form->Fullunit1->isChecked());
  EXPECT_FALSE(form->Pieceofcpde1->isChecked());
}

TEST_F(MainWindow, SplitterGivesTheSourceHalf45Percent) {
  // At the first size and after a resize.
  for (const QSize size : {QSize(522, 420), QSize(522, 800)}) {
    form->resize(size);
    QTest::qWait(20);
    const QList<int> s = form->RzSplitter1->sizes();
    ASSERT_EQ(s.size(), 2);
    EXPECT_NEAR(s[0] * 100.0 / (s[0] + s[1]), 45.0, 0.5) << s[0] << " " << s[1];
  }
  EXPECT_EQ(form->RzSplitter1->handleWidth(), 7);
}

TEST_F(MainWindow, FullUnitAndPieceOfCodeSwapTheirMarks) {
  form->Pieceofcpde1->trigger();
  EXPECT_FALSE(form->Fullunit1->isChecked());
  EXPECT_TRUE(form->Pieceofcpde1->isChecked());
  EXPECT_TRUE(form->PieceOfCode());
  form->Pieceofcpde1->trigger();
  EXPECT_TRUE(form->Fullunit1->isChecked());
  EXPECT_FALSE(form->Pieceofcpde1->isChecked());
  form->Fullunit1->trigger();
  EXPECT_FALSE(form->Fullunit1->isChecked());
  EXPECT_TRUE(form->Pieceofcpde1->isChecked());
  form->Fullunit1->trigger();
  EXPECT_TRUE(form->Fullunit1->isChecked());
  EXPECT_FALSE(form->PieceOfCode());
}

TEST_F(MainWindow, PanesCountLinesLikeAStringList) {
  form->Cmemo->setText("");
  EXPECT_EQ(form->CLineCount(), 0);
  EXPECT_EQ(form->CText(), "");
  form->Cmemo->setText("int a;\r\nint b;");
  EXPECT_EQ(form->CLineCount(), 2);
  EXPECT_EQ(form->CText(), "int a;\r\nint b;\r\n");
  form->Cmemo->setText("int a;\r\nint b;\r\n");
  EXPECT_EQ(form->CLineCount(), 2);
  EXPECT_EQ(form->CText(), "int a;\r\nint b;\r\n");
}

TEST_F(MainWindow, TranslateFillsThePascalPane) {
  form->Cmemo->setText("int x;\r\nint y;\r\n");
  form->PascalMemo->setText("old text");
  form->RzToolbarButton6->trigger();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_FALSE(form->PascalMemo->text().isEmpty());
  EXPECT_EQ(form->PascalMemo->text().toStdString(), PascalText);
  EXPECT_EQ(RedLines(), 0);
  EXPECT_FALSE(progressfrm->isVisible());
  EXPECT_EQ(progressfrm->Percent(), 150);  // the end lies on line 3 of 2
}

TEST_F(MainWindow, ErrorColoursOneLineRedAndPutsTheCaretThere) {
  form->Cmemo->setText("int a;\r\nint b c;\r\nint d;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Error !!!");
  EXPECT_EQ(RedLines(), 1);
  EXPECT_TRUE(form->Cmemo->markersAtLine(1) & (1u << TMainForm::ErrorMarker));
  int line = -1, index = -1;
  form->Cmemo->getCursorPosition(&line, &index);
  // "c" is the offending lexeme; the caret goes to column 8 of line 2, just
  // after it (lines after the first count offsets from 1).
  EXPECT_EQ(line, 1);
  EXPECT_EQ(index, 7);
  EXPECT_FALSE(progressfrm->isVisible());

  // On the first line too the caret goes just after the offending "c".
  form->Cmemo->setText("int b c;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Error !!!");
  EXPECT_EQ(RedLines(), 1);
  form->Cmemo->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(index, 7);

  // The next Translate clears the mark first.
  form->Cmemo->setText("int a;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_EQ(RedLines(), 0);
}

TEST_F(MainWindow, ErrorPositionsOutsideThePaneAreClamped) {
  // A final line break ends the last line and starts none, so a position
  // below it lies past the last line: the nearest point is that line's end.
  struct Case {
    const char* text;
    int line, column, wantLine, wantIndex;
  } cases[] = {{"ab\r\ncd", 9, 1, 1, 2},     {"ab\r\ncd", 1, 40, 0, 2},
               {"ab\r\ncd", 2, 0, 1, 0},     {"ab\r\ncd", 0, 1, 0, 0},
               {"ab\r\ncd\r\n", 3, 1, 1, 2}, {"", 2, 1, 0, 0}};
  for (const Case& c : cases) {
    form->Cmemo->setText(c.text);
    form->ResetCLineColours();
    form->MarkError(c.line, c.column);
    int line = -1, index = -1;
    form->Cmemo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, c.wantLine) << c.text << " " << c.line << "," << c.column;
    EXPECT_EQ(index, c.wantIndex) << c.text << " " << c.line << "," << c.column;
    EXPECT_EQ(RedLines(), 1);
    EXPECT_TRUE(form->Cmemo->markersAtLine(c.wantLine) & (1u << TMainForm::ErrorMarker));
  }
}

TEST_F(MainWindow, ErrorAtTheEndOfTheTextMarksItsLastLine) {
  // The parse runs out of text after "x": the caret goes just after it on
  // the line that holds it, whether or not the pane ends in a line break.
  for (const char* text : {"int a;\r\nint x", "int a;\r\nint x\r\n"}) {
    form->Cmemo->setText(text);
    form->Translate1->trigger();
    EXPECT_EQ(form->Status->text(), "Error !!!") << text;
    EXPECT_EQ(RedLines(), 1) << text;
    EXPECT_TRUE(form->Cmemo->markersAtLine(1) & (1u << TMainForm::ErrorMarker)) << text;
    int line = -1, index = -1;
    form->Cmemo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1) << text;
    EXPECT_EQ(index, 5) << text;
  }
}

TEST_F(MainWindow, WhileAParseRunsTheProgressWindowStaysAndCommandsWait) {
  std::string c;
  for (int i = 0; i < 200; ++i) c += "int v" + std::to_string(i) + ";\r\n";
  form->Cmemo->setText(QString::fromStdString(c));
  form->SetMessageInterval(0);  // let messages run inside this short parse

  bool sawParse = false, progressClosed = true, translateEnabled = true, mainClosed = true;
  bool readOnly = false;
  QString textDuringParse;
  // Runs at the first chance once the Progress window is up, that is from
  // inside a reduction.
  bool done = false;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (done || !progressfrm->isVisible()) return;
    done = true;
    sawParse = form->Translating();
    progressClosed = progressfrm->close();
    translateEnabled = form->Translate1->isEnabled();
    readOnly = form->Cmemo->isReadOnly();
    form->RzToolbarButton13->trigger();  // Erase: held back
    form->TranslateProc();               // a second Translate: ignored
    mainClosed = form->close();          // deferred until the parse ends
  });
  probe.start();
  form->TranslateProc();
  probe.stop();

  EXPECT_TRUE(sawParse);
  EXPECT_FALSE(progressClosed);
  EXPECT_FALSE(translateEnabled);
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(mainClosed);
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_FALSE(form->Cmemo->text().isEmpty());
  EXPECT_FALSE(progressfrm->isVisible());
  // The close asked for during the parse happens once it is over.
  EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
  EXPECT_FALSE(form->Translating());
  EXPECT_TRUE(form->Translate1->isEnabled());
}

TEST_F(MainWindow, FailuresOfTranslateGoToAMessageBoxAndTheWindowStays) {
  // A scanner table that cannot be loaded: the message is shown, nothing
  // else changes, and the next Translate after a repair works.
  const std::unique_ptr<KsResourceStream> real = KsResourceStream::Open("DFA");
  ASSERT_TRUE(real);
  static const char garbage[] = "not a table";
  LexTable.reset();
  KsRegisterResource("DFA", garbage, sizeof garbage);
  form->Cmemo->setText("int a;\r\n");
  form->SetStatus("before");
  form->Translate1->trigger();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].startsWith("KsLex0104e: Invalid table, ")) << errors[0].toStdString();
  EXPECT_EQ(form->Status->text(), "before");
  EXPECT_FALSE(progressfrm->isVisible());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Translate1->isEnabled());

  KsRegisterResource("DFA", real->Data(), real->Size());
  form->Translate1->trigger();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
}

TEST_F(MainWindow, UserTypesTakePartInTranslate) {
  typesform->typesgrid->setItem(0, 0, new QTableWidgetItem("MyType"));
  typesform->typesgrid->setItem(0, 1, new QTableWidgetItem("TMyType"));
  form->Cmemo->setText("MyType x;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_EQ(UserTypeCount, 1);

  // Without the entry the name is an identifier and the declaration fails.
  typesform->typesgrid->setItem(0, 0, new QTableWidgetItem(""));
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Error !!!");
}

TEST_F(MainWindow, AboutShowsWithItsTimerAndEraseEmptiesPanes) {
  form->About1->trigger();
  EXPECT_TRUE(aboutfrm->isVisible());
  EXPECT_TRUE(aboutfrm->Timer1->isActive());
  aboutfrm->close();
  EXPECT_FALSE(aboutfrm->Timer1->isActive());

  form->Cmemo->setText("int a;");
  form->PascalMemo->setText("a: Integer;");
  form->RzToolbarButton13->trigger();
  form->RzToolbarButton14->trigger();
  EXPECT_EQ(form->Cmemo->length(), 0);
  EXPECT_EQ(form->PascalMemo->length(), 0);
}
