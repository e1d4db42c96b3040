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

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <Qsci/qscilexer.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <numeric>
#include <sstream>
#include <string_view>
#include <tuple>

#include "KsResource.h"
#include "HelpViewer.h"
#include "KsYaccU.h"
#include "about.h"
#include "editoptions.h"
#include "errorbox.h"
#include "filebytes.h"
#include "filesyscalls.h"
#include "main.h"
#include "progress.h"
#include "qt_env.h"
#include "types.h"
#include "line_end_property.h"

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
    // "Save changes to NAME?": noted, and answered from saveAnswers, or No.
    form->AskSaveChanges = [this](const QString& text) {
      asked.push_back(text);
      if (saveAnswers.empty()) return QMessageBox::No;
      const QMessageBox::StandardButton a = saveAnswers.front();
      saveAnswers.erase(saveAnswers.begin());
      return a;
    };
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
  std::vector<QString> asked;
  std::vector<QMessageBox::StandardButton> saveAnswers;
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

TEST_F(MainWindow, AfterAnErrorThePascalPaneShowsOnlyWhatThisTranslateProduced) {
  form->Cmemo->setText("int c;\r\n");
  form->Translate1->trigger();
  ASSERT_EQ(form->Status->text(), "Sucess !!!");
  const QString justC = form->PascalMemo->text();

  form->Cmemo->setText("int a;\r\nint b;\r\n");
  form->Translate1->trigger();
  ASSERT_EQ(form->Status->text(), "Sucess !!!");
  ASSERT_FALSE(form->PascalMemo->text().isEmpty());

  // Stopped before any declaration was complete: the pane is empty.
  form->Cmemo->setText("#include <stdio.h>\r\nint c;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Error !!!");
  EXPECT_EQ(form->PascalMemo->text().toStdString(), "");

  // Stopped after one: the pane holds that one alone.
  form->Cmemo->setText("int c;\r\nint d e;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Error !!!");
  EXPECT_EQ(form->PascalMemo->text().toStdString(), justC.toStdString());
}

TEST_F(MainWindow, ErrorPositionsOutsideThePaneAreClamped) {
  // A final line break ends the last line and starts none, so a position
  // below it lies past the last line: the nearest point is that line's end.
  struct Case {
    const char* text;
    int line, column, wantLine, wantIndex;
  } cases[] = {{"ab\r\ncd", 9, 1, 1, 2}, {"ab\r\ncd", 1, 40, 0, 2},    {"ab\r\ncd", 2, 0, 1, 0},
               {"ab\r\ncd", 0, 1, 0, 0}, {"ab\r\ncd\r\n", 3, 1, 1, 2}, {"", 2, 1, 0, 0}};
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

TEST_F(MainWindow, AFailedCloseDuringAParseIsNotRepeatedByTheNextTranslate) {
  std::string c;
  for (int i = 0; i < 200; ++i) c += "int v" + std::to_string(i) + ";\r\n";
  form->Cmemo->setText(QString::fromStdString(c));  // modified: closing asks
  form->SetMessageInterval(0);
  bool closedDuringParse = true;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!form->Translating()) return;
    probe.stop();
    closedDuringParse = form->close();
  });
  probe.start();
  saveAnswers = {QMessageBox::Cancel};
  form->TranslateProc();
  probe.stop();
  EXPECT_FALSE(closedDuringParse);
  EXPECT_EQ(asked, (std::vector<QString>{"Save changes to the C text?"}));
  EXPECT_TRUE(form->isVisible());

  // The close was cancelled: later Translates leave the window open.
  form->Cmemo->setModified(false);
  form->TranslateProc();
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(asked.size(), 1u);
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

// --- The commands of the main window ---

namespace {

std::string ReadAll(const QString& name) {
  std::ifstream in(name.toStdString(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const QString& name, const std::string& bytes) {
  std::ofstream out(name.toStdString(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs `act` on the next modal window (a dialog's exec or a message box)
// once it is up; gives up after five seconds.
void OnModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w && ++*ticks < 500) return;
    timer->stop();
    timer->deleteLater();
    if (w) act(w);
  });
  timer->start();
}

// Drops a file on a pane. Drops reach a pane through its viewport, as they
// do from the desktop.
void DropFile(TSyntaxMemo* pane, const QString& file) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pane->viewport(), &event);
}

// The main window with a scripted file chooser and a folder of its own.
class Commands : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    ASSERT_TRUE(dir.isValid());
    form->RunFileDialog = [this](QFileDialog* d) {
      calls.push_back({d, d->directory().absolutePath()});
      if (answers.empty()) return QString();
      const QString a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  struct Call {
    QFileDialog* dialog;
    QString folder;  // the dialog's folder when it was run
  };
  QTemporaryDir dir;
  std::vector<QString> answers;  // the files chosen, in order ("" cancels)
  std::vector<Call> calls;
};

}  // namespace

TEST_F(Commands, OpenAndSaveGoThroughOneDialogEachThatKeepsItsFolder) {
  // "All files " keeps its blank before the pattern; the dialog shows the
  // filters with their blanks simplified, as Qt shows every filter.
  EXPECT_EQ(KestromFileFilters.join(";;"),
            "C files (*.c);;C++ files (*.cpp);;Pascal files (*.pas);;Text files (*.txt);;All files  (*)");
  QStringList shown;
  for (const QString& f : KestromFileFilters) shown << f.simplified();
  EXPECT_EQ(form->OpenDialog->nameFilters(), shown);
  EXPECT_EQ(form->SaveDialog->nameFilters(), shown);
  EXPECT_TRUE(form->SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(form->SaveDialog->acceptMode(), QFileDialog::AcceptSave);

  QDir(dir.path()).mkdir("sub");
  WriteAll(Path("sub/a.c"), "int a;\r\n");
  WriteAll(Path("b.pas"), "a: Integer;\r\n");
  WriteAll(Path("old.c"), "old contents that are longer\r\n");
  answers = {Path("sub/a.c"), Path("b.pas"), Path("old.c"), ""};
  form->Cfile1->trigger();
  form->Pascalfile1->trigger();
  form->C1->trigger();                // replaces old.c without a question
  form->RzToolbarButton1->trigger();  // cancelled: nothing changes
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
  EXPECT_EQ(form->Cmemo->text(), "int a;\r\n");
  EXPECT_EQ(form->PascalMemo->text(), "a: Integer;\r\n");
  EXPECT_EQ(ReadAll(Path("old.c")), "int a;\r\n");

  // Open C and Open Pascal share the open dialog, which starts where the
  // last file was chosen; the save dialog is a dialog of its own.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].dialog, form->OpenDialog);
  EXPECT_EQ(calls[1].dialog, form->OpenDialog);
  EXPECT_EQ(calls[1].folder, QFileInfo(Path("sub")).absoluteFilePath());
  EXPECT_EQ(calls[2].dialog, form->SaveDialog);
  EXPECT_EQ(calls[3].dialog, form->OpenDialog);
  EXPECT_EQ(calls[3].folder, QFileInfo(dir.path()).absoluteFilePath());
}

TEST_F(Commands, FilesKeepTheirBytesAndBadOnesGiveAMessage) {
  // Not UTF-8: every byte is a character and saving gives the bytes back.
  std::string latin;
  for (int c = 1; c < 256; ++c) latin += static_cast<char>(c);
  WriteAll(Path("latin.c"), latin);
  WriteAll(Path("nul.c"), std::string("int\0a;", 6));
  answers = {Path("latin.c"), Path("copy.c"), Path("missing.c"), Path("nul.c")};
  form->Cfile1->trigger();
  EXPECT_EQ(form->Cmemo->text(), QString::fromLatin1(latin.data(), static_cast<int>(latin.size())));
  form->C1->trigger();
  EXPECT_EQ(ReadAll(Path("copy.c")), latin);

  form->Cfile1->trigger();
  form->Cfile1->trigger();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "File '" + Path("missing.c") + "' cannot be opened for reading");
  EXPECT_EQ(errors[1], "File '" + Path("nul.c") + "' holds a NUL byte (at byte 3) and cannot be opened as text");
  // The pane keeps what it had.
  EXPECT_EQ(form->Cmemo->text(), QString::fromLatin1(latin.data(), static_cast<int>(latin.size())));
  EXPECT_TRUE(form->isVisible());
}

TEST_F(Commands, ASingleByteFileSavesAsUtf8WhenTheTextNoLongerFits) {
  const std::string latin = "int \xE9;\r\n";           // e-acute as one byte
  const QString wide = QString::fromUtf8("\xC4\x80");  // U+0100: no single byte
  // Answers the next question box, noting its text.
  QString asked;
  auto answer = [&asked](QMessageBox::StandardButton button) {
    asked.clear();
    OnModal([&asked, button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_TRUE(box);
      asked = box->text();
      box->button(button)->click();
    });
  };

  WriteAll(Path("latin.c"), latin);
  WriteAll(Path("kept.c"), "old\r\n");
  answers = {Path("latin.c"), Path("kept.c"), Path("kept.c"), Path("again.c")};
  form->Cfile1->trigger();
  form->Cmemo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  form->Cmemo->insert(wide);
  // No leaves the file as it was.
  answer(QMessageBox::No);
  form->C1->trigger();
  EXPECT_TRUE(asked.contains("Line 2")) << asked.toStdString();
  EXPECT_TRUE(asked.contains("UTF-8")) << asked.toStdString();
  EXPECT_EQ(ReadAll(Path("kept.c")), "old\r\n");
  // Yes writes UTF-8, and the pane is UTF-8 from then on.
  answer(QMessageBox::Yes);
  form->C1->trigger();
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_EQ(ReadAll(Path("kept.c")), "int \xC3\xA9;\r\n\xC4\x80");
  asked.clear();
  form->C1->trigger();
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(ReadAll(Path("again.c")), "int \xC3\xA9;\r\n\xC4\x80");

  // Opening a UTF-8 file makes the pane UTF-8.
  WriteAll(Path("utf8.c"), "int \xC3\xA9;\r\n");
  answers = {Path("latin.c"), Path("utf8.c"), Path("opened.c")};
  form->Cfile1->trigger();
  form->Cfile1->trigger();
  form->Cmemo->insert(wide);
  form->C1->trigger();
  EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
  EXPECT_EQ(ReadAll(Path("opened.c")), "\xC4\x80int \xC3\xA9;\r\n");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

TEST_F(Commands, ADroppedFileLoadsAsOpenDoes) {
  WriteAll(Path("drop.c"), "int d;\r\n");
  WriteAll(Path("drop.pas"), "d: Integer;\r\n");
  DropFile(form->Cmemo, Path("drop.c"));
  DropFile(form->PascalMemo, Path("drop.pas"));
  EXPECT_EQ(form->Cmemo->text(), "int d;\r\n");
  EXPECT_EQ(form->PascalMemo->text(), "d: Integer;\r\n");
  DropFile(form->Cmemo, Path("none.c"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "File '" + Path("none.c") + "' cannot be opened for reading");
}

TEST_F(Commands, CommandsThatChangeTheCPaneWaitForTheParse) {
  WriteAll(Path("other.c"), "int other;\r\n");
  answers = {Path("other.c")};
  std::string c;
  for (int i = 0; i < 200; ++i) c += "int v" + std::to_string(i) + ";\r\n";
  form->Cmemo->setText(QString::fromStdString(c));
  form->SetMessageInterval(0);
  QApplication::clipboard()->setText("pasted");

  std::vector<QAction*> enabledDuringParse;
  bool done = false;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (done || !form->Translating()) return;
    done = true;
    for (QAction* a : {form->Cfile1, form->RzToolbarButton1, form->RzToolbarButton3, form->RzToolbarButton5,
                       form->RzToolbarButton15, form->RzToolbarButton13})
      if (a->isEnabled()) enabledDuringParse.push_back(a);
    // The handlers themselves hold back too.
    form->Cmemo->setSelection(0, 0, 0, 3);
    form->Cfile1Click();
    form->RzToolbarButton3Click();
    form->RzToolbarButton5Click();
    form->RzToolbarButton15Click();
    form->RzToolbarButton13Click();
    DropFile(form->Cmemo, Path("other.c"));
    QTest::keyClick(form->Cmemo, Qt::Key_X);
  });
  probe.start();
  form->TranslateProc();
  probe.stop();

  EXPECT_TRUE(done);
  EXPECT_TRUE(enabledDuringParse.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(form->Cmemo->text().toStdString(), c);
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  // Afterwards they work again.
  form->Cfile1->trigger();
  EXPECT_EQ(form->Cmemo->text(), "int other;\r\n");
}

TEST_F(Commands, ConvertUnixToDosRewritesTheChosenFile) {
  WriteAll(Path("unix.c"), "a\nb\r\n");
  answers = {Path("unix.c"), Path("gone.c")};
  form->ConvertUNIXtoDOS1->trigger();
  EXPECT_EQ(ReadAll(Path("unix.c")), "a\r\nb\r\r\n");
  EXPECT_TRUE(errors.empty());
  // Neither pane is touched.
  EXPECT_EQ(form->Cmemo->length(), 0);
  form->ConvertUNIXtoDOS1->trigger();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "File '" + Path("gone.c") + "' cannot be opened for reading");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"unix.c"});
  // It uses the open dialog.
  EXPECT_EQ(calls.at(1).dialog, form->OpenDialog);
}

TEST_F(Commands, EditingInBothPanes) {
  // Copy and Paste through the clipboard, from one pane to the other.
  form->Cmemo->setText("abc");
  form->Cmemo->selectAll();
  form->RzToolbarButton4->trigger();
  form->RzToolbarButton11->trigger();
  EXPECT_EQ(form->PascalMemo->text(), "abc");
  form->PascalMemo->selectAll();
  form->RzToolbarButton9->trigger();
  EXPECT_EQ(form->PascalMemo->length(), 0);
  form->Cmemo->setSelection(0, 0, 0, 1);
  form->RzToolbarButton3->trigger();
  EXPECT_EQ(form->Cmemo->text(), "bc");
  form->Cmemo->setCursorPosition(0, 2);
  form->RzToolbarButton5->trigger();
  EXPECT_EQ(form->Cmemo->text(), "bca");
  form->PascalMemo->selectAll();
  form->RzToolbarButton10->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "a");

  // Erase is one step of the undo history.
  for (TSyntaxMemo* pane : {form->Cmemo, form->PascalMemo}) {
    pane->setText("int a;\r\nint b;\r\n");
    (pane == form->Cmemo ? form->RzToolbarButton13 : form->RzToolbarButton14)->trigger();
    EXPECT_EQ(pane->length(), 0);
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane->text(), "int a;\r\nint b;\r\n");
  }
}

TEST_F(Commands, CommentLineAndIndentInThePanes) {
  struct Case {
    const char* text;
    int caretLine;  // 0-based
    const char* after;
  } cases[] = {
      {"int x;\r\nint y;\r\n", 1, "int x;\r\n/*int y;*/\r\n"},
      {"/*int x;*/", 0, "/*/*int x;*/*/"},
      {"int x;\r\n", 1, "int x;\r\n"},  // the line after the last
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    form->Cmemo->setText(c.text);
    form->Cmemo->setCursorPosition(c.caretLine, 0);
    form->RzToolbarButton15->trigger();
    EXPECT_EQ(form->Cmemo->text().toStdString(), c.after) << c.text;
  }

  form->PascalMemo->setText("Begin\r\nx := 1;\r\nend;\r\n");
  form->Indent1->trigger();
  EXPECT_EQ(form->PascalMemo->text(), "Begin\r\n  x := 1;\r\nend;\r\n");
  form->RzToolbarButton12->trigger();
  EXPECT_EQ(form->PascalMemo->text(), "Begin\r\n    x := 1;\r\nend;\r\n");
  QTest::keyClick(form->PascalMemo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->PascalMemo->text(), "Begin\r\n  x := 1;\r\nend;\r\n");
}

TEST_F(Commands, KeysWithAltOrCtrlTypeNothing) {
  form->Cmemo->setText("int a;");
  form->Cmemo->setCursorPosition(0, 6);
  for (const Qt::KeyboardModifiers m :
       {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
        Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)}) {
    for (const Qt::Key k : {Qt::Key_F, Qt::Key_Q, Qt::Key_1}) QTest::keyClick(form->Cmemo, k, m);
  }
  EXPECT_EQ(form->Cmemo->text(), "int a;");
  // Without them the key types its letter.
  QTest::keyClick(form->Cmemo, Qt::Key_F);
  EXPECT_EQ(form->Cmemo->text(), "int a;f");
}

TEST_F(Commands, TheGutterWidensWithTheLineCount) {
  auto width = [&](const char* digits) {
    return static_cast<int>(
        form->Cmemo->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, digits));
  };
  form->Cmemo->setText("int a;\r\n");
  EXPECT_EQ(form->Cmemo->GutterDigits(), 5);
  EXPECT_LT(form->Cmemo->marginWidth(0), width("000000") + 2);
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "x\r\n";
  form->Cmemo->setText(QString::fromStdString(many));
  EXPECT_EQ(form->Cmemo->lines(), 100001);
  EXPECT_EQ(form->Cmemo->GutterDigits(), 6);
  EXPECT_GE(form->Cmemo->marginWidth(0), width("100001"));
}

// Whether the gutter shows the first visible line's number whole. Numbers
// stand right-aligned in it, so one too wide for the gutter loses its left
// edge, where ink then reaches the gutter's first pixel columns.
bool GutterShowsWholeNumber(TSyntaxMemo* pane, int line) {
  pane->setFirstVisibleLine(line);
  const QImage image = pane->viewport()->grab().toImage();
  const long back = pane->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_LINENUMBER);
  const QColor paper(back & 0xff, (back >> 8) & 0xff, (back >> 16) & 0xff);
  const int height = pane->textHeight(line);
  EXPECT_GT(image.height(), height);
  bool ink = false;
  for (int x = 0; x < pane->marginWidth(0); ++x)
    for (int y = 0; y < height; ++y)
      if (image.pixelColor(x, y) != paper) ink = true;
  EXPECT_TRUE(ink) << "no number drawn at all";
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < height; ++y)
      if (image.pixelColor(x, y) != paper) return false;
  return true;
}

TEST_F(Commands, TheGutterHoldsEveryDigitOfTheLargestLineNumber) {
  auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "x;\r\n";
    return text;
  };
  // After Open, in both panes.
  WriteAll(Path("many.c"), lines(300402));
  answers = {Path("many.c"), Path("many.c")};
  form->Cfile1->trigger();
  form->Pascalfile1->trigger();
  EXPECT_TRUE(GutterShowsWholeNumber(form->Cmemo, 300301));  // "300302"
  EXPECT_TRUE(GutterShowsWholeNumber(form->PascalMemo, 300301));
  EXPECT_TRUE(GutterShowsWholeNumber(form->Cmemo, 100000));  // "100001"

  // After Erase the gutter narrows again, and grows with a paste.
  form->RzToolbarButton13->trigger();
  EXPECT_EQ(form->Cmemo->GutterDigits(), 5);
  QApplication::clipboard()->setText(QString::fromStdString(lines(2000100)));
  form->RzToolbarButton5->trigger();
  ASSERT_EQ(form->Cmemo->lines(), 2000101);
  EXPECT_TRUE(GutterShowsWholeNumber(form->Cmemo, 2000000));  // "2000001"

  // After Translate, in the Pascal pane.
  form->Pieceofcpde1->trigger();
  form->Cmemo->setText(QString::fromStdString(lines(100010)));
  form->Translate1->trigger();
  ASSERT_EQ(form->Status->text(), "Sucess !!!");
  ASSERT_GT(form->PascalMemo->lines(), 100000);
  EXPECT_TRUE(GutterShowsWholeNumber(form->PascalMemo, 100000));
}

TEST_F(Commands, EditorOptionsChangeTheirOwnPane) {
  OnModal([](QWidget* w) {
    auto* d = qobject_cast<TEditorOptions*>(w);
    ASSERT_TRUE(d);
    d->tabWidth->setValue(8);
    d->rightMargin->setValue(100);
    d->showGutter->setChecked(false);
    d->autoIndent->setChecked(false);
    d->fontSize->setValue(14);
    d->SetColour(d->backgroundColour, QColor(250, 250, 200));
    d->accept();
  });
  form->Ceditoroptions1->trigger();
  EXPECT_EQ(form->Cmemo->tabWidth(), 8);
  EXPECT_EQ(form->Cmemo->edgeColumn(), 100);
  EXPECT_EQ(form->Cmemo->marginWidth(0), 0);
  EXPECT_FALSE(form->Cmemo->autoIndent());
  EXPECT_EQ(form->Cmemo->lexer()->defaultFont().pointSize(), 14);
  EXPECT_EQ(form->Cmemo->lexer()->paper(0), QColor(250, 250, 200));
  EXPECT_EQ(form->PascalMemo->tabWidth(), 4);
  EXPECT_GT(form->PascalMemo->marginWidth(0), 0);

  // Cancel changes nothing.
  OnModal([](QWidget* w) {
    auto* d = qobject_cast<TEditorOptions*>(w);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tabWidth->value(), 4);
    d->tabWidth->setValue(2);
    d->reject();
  });
  form->PascalEditorOptions1->trigger();
  EXPECT_EQ(form->PascalMemo->tabWidth(), 4);

  // A pane without a highlighting lexer gets the message instead.
  form->PascalMemo->setLexer(nullptr);
  QString shown;
  OnModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_TRUE(box);
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  form->PascalEditorOptions1->trigger();
  EXPECT_EQ(shown, "No active parser");
}

TEST_F(Commands, HelpOpensTheHelpFileAtWelcome) {
  const QString help = Path("help.html");
  WriteAll(help, "<html><body><h1>Top</h1><h2><a name=\"Welcome\"></a>Welcome</h2><p>text</p></body></html>");
  HelpFile = help;
  form->Help2->trigger();
  ASSERT_TRUE(CurrentHelp());
  EXPECT_TRUE(CurrentHelp()->isVisible());
  EXPECT_EQ(CurrentHelp()->Browser()->source().fragment(), "Welcome");
  EXPECT_EQ(CurrentHelp()->File(), QFileInfo(help).absoluteFilePath());
  CloseHelp();

  // A missing file: a message naming it, and no help window.
  HelpFile = Path("none.html");
  QString shown;
  OnModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_TRUE(box);
    shown = box->text();
    box->close();
  });
  form->Help2->trigger();
  EXPECT_TRUE(shown.contains(Path("none.html"))) << shown.toStdString();
  EXPECT_FALSE(CurrentHelp());
  HelpFile.clear();
}

TEST_F(Commands, TheBuiltHelpFileOpensAtWelcome) {
  // The file the program is built to open, where the build put it.
  HelpFile = KESTROM_HELP_FILE;
  form->Help2->trigger();
  ASSERT_TRUE(CurrentHelp());
  EXPECT_TRUE(CurrentHelp()->Browser()->toPlainText().contains("What the workshop does not do"));
  EXPECT_TRUE(ReadAll(HelpFile).find("<a name=\"Welcome\">") != std::string::npos);
  // Closing the main window closes help too.
  form->close();
  EXPECT_FALSE(CurrentHelp());
  HelpFile.clear();
}

TEST_F(Commands, TheRemainingCommandsReachTheirHandlers) {
  // Save Pascal file is disabled: the menu item does nothing, its handler
  // saves the Pascal pane.
  form->PascalMemo->setText("p: Integer;\r\n");
  answers = {Path("p.pas")};
  form->Pascalfile2->trigger();
  EXPECT_TRUE(calls.empty());
  form->Pascalfile2Click();
  EXPECT_EQ(ReadAll(Path("p.pas")), "p: Integer;\r\n");
  // The Save C file button.
  form->Cmemo->setText("int c;\r\n");
  answers = {Path("c.c")};
  form->RzToolbarButton2->trigger();
  EXPECT_EQ(ReadAll(Path("c.c")), "int c;\r\n");
  EXPECT_EQ(calls.back().dialog, form->SaveDialog);

  bool typesShown = false;
  OnModal([&](QWidget* w) {
    typesShown = w == typesform;
    typesform->reject();
  });
  form->Userdefinedtypes1->trigger();
  EXPECT_TRUE(typesShown);

  form->Cmemo->setText("x = 1;");
  form->Pieceofcpde1->trigger();
  form->RzToolbarButton6->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  form->Exit1->trigger();
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, PieceOfCodeErrorsPutTheCaretInThePanesOwnText) {
  form->Pieceofcpde1->trigger();
  struct Case {
    const char* text;
    int line, index;
  } cases[] = {{"x = 1 y;\r\n", 0, 7}, {"x = 1;\r\nx = 1 y;\r\n", 1, 7}};
  for (const Case& c : cases) {
    form->Cmemo->setText(c.text);
    form->Translate1->trigger();
    EXPECT_EQ(form->Status->text(), "Error !!!") << c.text;
    int line = -1, index = -1;
    form->Cmemo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
}

TEST_F(MainWindow, ProgressIsAFixedToolWindowCentredOverTheMainWindow) {
  form->setGeometry(200, 150, 600, 500);
  form->ShowProgress();
  EXPECT_TRUE(progressfrm->isVisible());
  const Qt::WindowFlags f = progressfrm->windowFlags();
  EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(progressfrm->minimumSize(), QSize(304, 99));
  EXPECT_EQ(progressfrm->maximumSize(), QSize(304, 99));
  const QPoint d = progressfrm->frameGeometry().center() - form->frameGeometry().center();
  EXPECT_LE(d.manhattanLength(), 4) << d.x() << "," << d.y();
  form->CloseProgress();
  EXPECT_FALSE(progressfrm->isVisible());
}

TEST_F(MainWindow, EveryCommandHasItsOwnGlyphGreyedWhenDisabled) {
  auto image = [](const QIcon& icon, QIcon::Mode mode) { return icon.pixmap(16, 16, mode).toImage(); };
  auto isGrey = [](const QImage& img) {
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
      for (int x = 0; x < argb.width(); ++x) {
        const QRgb c = argb.pixel(x, y);
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
      }
    return true;
  };
  // One of each command, and the User types window's buttons.
  std::vector<std::pair<QString, QIcon>> icons;
  for (QAction* a : {form->RzToolbarButton1, form->RzToolbarButton2, form->RzToolbarButton3, form->RzToolbarButton4,
                     form->RzToolbarButton5, form->RzToolbarButton15, form->RzToolbarButton13, form->RzToolbarButton6,
                     form->RzToolbarButton12})
    icons.emplace_back(a->toolTip(), a->icon());
  for (QToolButton* b : {typesform->RzToolbarButton3, typesform->RzToolbarButton4})
    icons.emplace_back(b->toolTip(), b->icon());
  for (std::size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(icons[i].first.toStdString());
    const QImage normal = image(icons[i].second, QIcon::Normal);
    const QImage disabled = image(icons[i].second, QIcon::Disabled);
    ASSERT_FALSE(normal.isNull());
    EXPECT_NE(normal, disabled);
    EXPECT_TRUE(isGrey(disabled));
    for (std::size_t k = 0; k < i; ++k)
      EXPECT_NE(normal, image(icons[k].second, QIcon::Normal)) << "same as " << icons[k].first.toStdString();
  }
  // The same command has the same glyph in both panes and windows.
  EXPECT_EQ(image(form->RzToolbarButton3->icon(), QIcon::Normal), image(form->RzToolbarButton9->icon(), QIcon::Normal));
  EXPECT_EQ(image(typesform->RzToolbarButton1->icon(), QIcon::Normal),
            image(form->RzToolbarButton1->icon(), QIcon::Normal));
}

namespace {

std::string PaneBytes(TSyntaxMemo* pane) { return pane->Utf8Text(); }

}  // namespace

TEST_F(MainWindow, AfterAnErrorTheNextEditNeverSplitsACharacter) {
  // A no-break space that the scanner refuses: the caret goes after both
  // its bytes, and Backspace removes the whole character.
  form->Cmemo->SetUtf8Text("int\xC2\xA0x;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Error !!!");
  EXPECT_EQ(form->Cmemo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 5);
  QTest::keyClick(form->Cmemo, Qt::Key_Backspace);
  EXPECT_EQ(PaneBytes(form->Cmemo), "intx;\r\n");
}

TEST_F(MainWindow, ANewTranslationShowsFromItsFirstColumn) {
  form->PascalMemo->SetUtf8Text(std::string(400, 'x') + "\r\n");
  form->PascalMemo->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 2000L);
  ASSERT_GT(form->PascalMemo->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
  form->Cmemo->setText("int a;\r\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_EQ(form->PascalMemo->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
  EXPECT_EQ(form->PascalMemo->firstVisibleLine(), 0);
}

TEST_F(MainWindow, TheOpenDialogLeavesNoCompletionListBehind) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteAll(dir.filePath("alpha.c"), "int alpha;\r\n");
  WriteAll(dir.filePath("alpine.c"), "int alpine;\r\n");
  form->OpenDialog->setDirectory(dir.path());
  QCompleter* completer = nullptr;
  // A name typed into the dialog, and the dialog accepted while its
  // completion list is up, as Enter in the name field does.
  QTimer::singleShot(0, form, [&] {
    const RejectOnExit guard(form->OpenDialog);
    ASSERT_TRUE(WaitUntil([&] { return form->OpenDialog->isVisible(); }));
    auto* edit = form->OpenDialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "alpha.c");
    completer = edit->completer();
    ASSERT_TRUE(completer);
    ASSERT_TRUE(WaitUntil([&] { return completer->popup()->isVisible(); }));
    static_cast<QDialog*>(form->OpenDialog)->accept();
  });
  form->Cfile1->trigger();
  EXPECT_EQ(form->Cmemo->text(), "int alpha;\r\n");
  ASSERT_TRUE(completer);
  EXPECT_FALSE(completer->popup()->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(Commands, UnsavedCEditsAreAskedAboutBeforeTheyAreLost) {
  WriteAll(Path("a.c"), "int a;\r\n");
  WriteAll(Path("b.c"), "int b;\r\n");
  answers = {Path("a.c")};
  form->Cfile1->trigger();
  EXPECT_TRUE(asked.empty());  // nothing changed yet

  // Cancel keeps the edit and stops the command before its dialog.
  form->Cmemo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  form->Cmemo->insert("int c;");
  saveAnswers = {QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel};
  form->Cfile1->trigger();
  form->Exit1->trigger();
  form->close();
  EXPECT_EQ(asked, (std::vector<QString>(3, "Save changes to a.c?")));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Cmemo->text(), "int a;\r\nint c;");

  // Yes saves to the pane's file, then the command goes on.
  asked.clear();
  saveAnswers = {QMessageBox::Yes};
  answers = {Path("b.c")};
  form->Cfile1->trigger();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(ReadAll(Path("a.c")), "int a;\r\nint c;");
  EXPECT_EQ(form->Cmemo->text(), "int b;\r\n");

  // An erase that is undone leaves nothing to save; the Pascal pane is
  // never asked about.
  asked.clear();
  form->RzToolbarButton13->trigger();
  form->Cmemo->undo();
  form->PascalMemo->insert("edited");
  answers = {Path("a.c")};
  form->Cfile1->trigger();
  EXPECT_TRUE(asked.empty());

  // Yes saves to the file the pane was opened from, after an Erase too; No
  // lets the edit go.
  form->RzToolbarButton13->trigger();
  form->Cmemo->insert("int d;");
  saveAnswers = {QMessageBox::Yes, QMessageBox::No};
  answers = {Path("b.c")};
  form->Cfile1->trigger();
  EXPECT_EQ(asked, (std::vector<QString>{"Save changes to a.c?"}));
  EXPECT_EQ(ReadAll(Path("a.c")), "int d;");
  form->Cmemo->insert("lost ");
  form->Exit1->trigger();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ReadAll(Path("b.c")), "int b;\r\n");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

TEST_F(Commands, TextFromNoFileIsSavedThroughTheSaveDialog) {
  form->Cmemo->insert("int n;");
  // Cancelling the save dialog keeps the window and the text.
  saveAnswers = {QMessageBox::Yes, QMessageBox::Yes};
  answers = {"", Path("new.c")};
  form->close();
  EXPECT_TRUE(form->isVisible());
  form->close();
  EXPECT_EQ(asked, (std::vector<QString>(2, "Save changes to the C text?")));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].dialog, form->SaveDialog);
  EXPECT_EQ(ReadAll(Path("new.c")), "int n;");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(Commands, UndoingAnOpenBringsBackTheFileTheTextCameFrom) {
  const std::string a = "int a;\r\n", b = "int \xE9;\r\n";  // b.c is single-byte
  WriteAll(Path("a.c"), a);
  WriteAll(Path("b.c"), b);
  const auto undo = [&] { QTest::keyClick(form->Cmemo, Qt::Key_Z, Qt::ControlModifier); };
  const auto redo = [&] { QTest::keyClick(form->Cmemo, Qt::Key_Y, Qt::ControlModifier); };
  answers = {Path("a.c"), Path("b.c")};
  form->Cfile1->trigger();
  form->Cfile1->trigger();

  // Back to a.c's text as it was opened: tied to a.c and unchanged; the
  // redo brings back b.c with its single-byte form.
  undo();
  EXPECT_EQ(form->Cmemo->Utf8Text(), a);
  EXPECT_FALSE(form->Cmemo->isModified());
  redo();
  EXPECT_EQ(form->Cmemo->Utf8Text(), "int \xC3\xA9;\r\n");
  EXPECT_FALSE(form->Cmemo->isModified());
  answers = {Path("b2.c")};
  form->C1->trigger();
  EXPECT_EQ(ReadAll(Path("b2.c")), b);

  // An edit after the undo is asked about under a.c's name, and Yes saves
  // it there, never into b.c.
  undo();
  form->Cmemo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  form->Cmemo->insert("int x;");
  saveAnswers = {QMessageBox::Yes};
  answers = {Path("b.c")};
  form->Cfile1->trigger();
  EXPECT_EQ(asked, (std::vector<QString>{"Save changes to a.c?"}));
  EXPECT_EQ(ReadAll(Path("a.c")), a + "int x;");
  EXPECT_EQ(ReadAll(Path("b.c")), b);

  // Edits let go before an Open come back unsaved with the undo.
  asked.clear();
  form->Cmemo->insert("int y;");
  saveAnswers = {QMessageBox::No};
  answers = {Path("a.c")};
  form->Cfile1->trigger();
  undo();
  EXPECT_EQ(form->Cmemo->Utf8Text(), "int y;int \xC3\xA9;\r\n");
  EXPECT_TRUE(form->Cmemo->isModified());

  // A file written since the Open no longer holds the text the undo brings
  // back: it is asked about again.
  redo();
  EXPECT_FALSE(form->Cmemo->isModified());
  answers = {Path("b.c"), Path("a.c")};
  form->Cfile1->trigger();
  form->C1->trigger();  // b.c's text into a.c
  undo();
  EXPECT_EQ(form->Cmemo->Utf8Text(), a + "int x;");
  EXPECT_TRUE(form->Cmemo->isModified());
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// A Save moves the point at which the text counts as unchanged: undoing back
// to it ties the pane to the file just written, never to one opened before.
TEST_F(Commands, UndoingBackToASaveKeepsTheFileItWentTo) {
  const std::string a = "int a;\r\n";
  WriteAll(Path("a.c"), a);
  WriteAll(Path("b.c"), "int b;\r\n");
  const auto undo = [&] { QTest::keyClick(form->Cmemo, Qt::Key_Z, Qt::ControlModifier); };
  const auto redo = [&] { QTest::keyClick(form->Cmemo, Qt::Key_Y, Qt::ControlModifier); };
  answers = {Path("a.c"), Path("b.c"), Path("c.c")};
  form->Cfile1->trigger();
  form->Cmemo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  form->Cmemo->insert("int e;");
  saveAnswers = {QMessageBox::No};
  form->Cfile1->trigger();
  undo();
  EXPECT_EQ(form->Cmemo->Utf8Text(), a + "int e;");
  form->C1->trigger();
  EXPECT_EQ(ReadAll(Path("c.c")), a + "int e;");
  redo();
  undo();
  EXPECT_EQ(form->Cmemo->FileName, Path("c.c"));
  EXPECT_FALSE(form->Cmemo->isModified());

  form->Cmemo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  form->Cmemo->insert("int f;");
  asked.clear();
  saveAnswers = {QMessageBox::Yes};
  form->close();
  EXPECT_EQ(asked, (std::vector<QString>{"Save changes to c.c?"}));
  EXPECT_EQ(ReadAll(Path("a.c")), a);
  EXPECT_EQ(ReadAll(Path("c.c")), a + "int e;int f;");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// Whatever Open, drop, typing, Erase, Save, Undo and Redo did, a pane that
// counts as unchanged holds its file's bytes in the file's form, and a pane
// tied to no file counts as unchanged only while it is empty.
TEST_F(Commands, AnUnchangedPaneAlwaysHoldsItsFilesText) {
  const std::vector<QString> names = {"a.c", "b.c", "c.c", "l.c"};
  std::mt19937 random(28);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int run = 0; run < 50; ++run) {
    TearDown();
    SetUp();
    WriteAll(Path("a.c"), "int a;\r\n");
    WriteAll(Path("b.c"), "int \xE9;\r\n");  // single-byte
    WriteAll(Path("c.c"), "x");
    WriteAll(Path("l.c"), "\xE9");
    std::ostringstream steps;
    for (int step = 0; step < 40; ++step) {
      const QString file = Path(names[pick(names.size())]);
      switch (pick(9)) {
        case 0:
          steps << "open " << file.toStdString() << '\n';
          answers = {file};
          form->Cfile1->trigger();
          break;
        case 1:
          steps << "drop " << file.toStdString() << '\n';
          DropFile(form->Cmemo, file);
          break;
        case 2: {
          const bool atEnd = pick(2) != 0;
          steps << "type" << (atEnd ? " at the end\n" : "\n");
          form->Cmemo->SendScintilla(atEnd ? QsciScintillaBase::SCI_DOCUMENTEND : QsciScintillaBase::SCI_DOCUMENTSTART);
          form->Cmemo->insert(pick(2) ? QString("x") : QString::fromUtf8("\xC3\xA9"));
          break;
        }
        case 3:
          steps << "erase\n";
          form->RzToolbarButton13->trigger();
          break;
        case 4:
          steps << "save " << file.toStdString() << '\n';
          answers = {file};
          form->C1->trigger();
          break;
        case 5:
        case 7:
          steps << "undo\n";
          form->Cmemo->undo();
          break;
        default:
          steps << "redo\n";
          form->Cmemo->redo();
          break;
      }
      ASSERT_TRUE(errors.empty()) << steps.str() << errors[0].toStdString();
      if (form->Cmemo->isModified()) continue;
      const QString& name = form->Cmemo->FileName;
      if (name.isEmpty())
        ASSERT_EQ(form->Cmemo->Utf8Text(), "") << steps.str();
      else
        ASSERT_EQ(ReadAll(name), EncodeFileText(form->Cmemo->Utf8Text(), form->Cmemo->Form(), "")) << steps.str();
    }
  }
}

// --- A file's form under the keys a user presses ---

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

std::string Marked(std::string_view text) { return std::string(Bom) + std::string(text); }

// Key presses as a user makes them: "\n" is Return, any other character the
// key that types it.
void Type(QWidget* pane, std::string_view utf8) {
  for (const QChar c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))) {
    if (c == u'\n')
      QTest::keyClick(pane, Qt::Key_Return);
    else if (c.unicode() < 0x80)
      QTest::keyClick(pane, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, pane, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
  }
}

void Press(QWidget* pane, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
  for (int i = 0; i < times; ++i) QTest::keyClick(pane, key, modifiers);
}

// The main window with files opened into the C pane and saved from it.
class PaneFiles : public Commands {
 protected:
  // Writes `bytes` to the file `name` in the test's folder and opens it.
  void Open(const QString& name, const std::string& bytes) {
    WriteAll(Path(name), bytes);
    answers = {Path(name)};
    form->Cfile1->trigger();
  }
  // Saves the C pane to the file `name` and gives the file's bytes.
  std::string Save(const QString& name) {
    answers = {Path(name)};
    form->C1->trigger();
    return ReadAll(Path(name));
  }
  TSyntaxMemo* C() const { return form->Cmemo; }
  void CtrlHome() { Press(C(), Qt::Key_Home, Qt::ControlModifier); }
  void CtrlEnd() { Press(C(), Qt::Key_End, Qt::ControlModifier); }
  std::string Shown(std::string_view bytes) const { return testing::PrintToString(std::string(bytes)); }
};

}  // namespace

// A file's byte-order mark is no character of the pane: whatever is done at
// the very start of the text, Save writes the mark first and once, and an
// undo of Open brings it back with the text.
TEST_F(PaneFiles, AByteOrderMarkStaysFirstAndOnceWhateverIsDoneAtTheStart) {
  const std::string text = "int a;\nint b;\n";
  const struct Case {
    const char* what;
    std::function<void()> act;
    std::string saved;
  } cases[] = {
      {"Ctrl+Home, a line typed",
       [&] {
         CtrlHome();
         Type(C(), "int z;\n");
       },
       Marked("int z;\n" + text)},
      {"Home on line 1, typing",
       [&] {
         Press(C(), Qt::Key_End);
         Press(C(), Qt::Key_Home);
         Type(C(), "int y; ");
       },
       Marked("int y; " + text)},
      {"Ctrl+Home, Delete, the letter typed again",
       [&] {
         CtrlHome();
         Press(C(), Qt::Key_Delete);
         Type(C(), "i");
       },
       Marked(text)},
      {"Ctrl+Home, Delete",
       [&] {
         CtrlHome();
         Press(C(), Qt::Key_Delete);
       },
       Marked(text.substr(1))},
      {"Ctrl+Home, Backspace",
       [&] {
         CtrlHome();
         Press(C(), Qt::Key_Backspace);
       },
       Marked(text)},
      {"Comment line on line 1",
       [&] {
         CtrlHome();
         form->RzToolbarButton15->trigger();
       },
       Marked("/*int a;*/\nint b;\n")},
  };
  for (const Case& c : cases) {
    Open("marked.c", Marked(text));
    c.act();
    EXPECT_EQ(Shown(Save("marked.c")), Shown(c.saved)) << c.what;
  }

  // A file of the mark alone: Delete at its start has nothing to delete.
  Open("mark.c", Marked(""));
  CtrlHome();
  Press(C(), Qt::Key_Delete);
  EXPECT_FALSE(C()->isModified());
  EXPECT_EQ(Shown(Save("mark.c")), Shown(Bom));

  // Undoing an Open brings back the mark with the text, redoing it the
  // form of the file opened then.
  Open("marked.c", Marked(text));
  Open("plain.c", text);
  Press(C(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(Save("undone.c")), Shown(Marked(text)));
  Press(C(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Shown(Save("redone.c")), Shown(text));
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// Translate reads the text a marked file shows: a line typed ahead of it is
// C text like any other, and an error's line and caret count the text alone.
TEST_F(PaneFiles, TranslateCountsTheTextOfAMarkedFileAlone) {
  Open("marked.c", Marked("int a;\r\nint b;\r\n"));
  CtrlHome();
  Type(C(), "int z;\n");
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  EXPECT_EQ(RedLines(), 0);

  for (const auto& [text, line, beforeCaret] :
       {std::tuple<std::string, int, std::string>{"int a b;\r\nint c;\r\n", 0, "int a b"},
        {"int a;\r\nint b c;\r\n", 1, "int a;\r\nint b c"}}) {
    Open("error.c", Marked(text));
    form->Translate1->trigger();
    EXPECT_EQ(form->Status->text(), "Error !!!");
    EXPECT_EQ(RedLines(), 1);
    EXPECT_TRUE(C()->markersAtLine(line) & (1u << TMainForm::ErrorMarker)) << text;
    const auto caret = static_cast<std::size_t>(C()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    EXPECT_EQ(Shown(C()->Utf8Text().substr(0, caret)), Shown(beforeCaret));
  }
}

// A line break typed or pasted takes the line end the file has most, and
// CR LF in a text from no file.
TEST_F(PaneFiles, ANewLineBreakTakesTheFilesLineEnd) {
  // Typed into the pane of a new window, and after an Erase, which keeps
  // the file's line end.
  Type(C(), "int a;\nint b;");
  EXPECT_EQ(Shown(Save("new.c")), Shown("int a;\r\nint b;"));
  Open("lf.c", "int a;\n");
  form->RzToolbarButton13->trigger();
  Type(C(), "int a;\nint b;");
  EXPECT_EQ(Shown(Save("erased.c")), Shown("int a;\nint b;"));

  const struct Case {
    std::string file;
    const char* lineEnd;
  } cases[] = {
      {"int a;\nint b;\n", "\n"},
      {"int a;\rint b;\r", "\r"},
      {"int a;\r\nint b;\r\n", "\r\n"},
      {"int a;\nint b;\r\nint c;\n", "\n"},  // more LF than CR LF
      {"int a;\rint b;\rint c;\n", "\r"},    // more lone CR than LF
      {"int a;\r\r\nint b;\r\r\n", "\r\n"},  // as many lone CR as CR LF
      {"int a;", "\r\n"},                    // no line end at all
  };
  for (const Case& c : cases) {
    const std::string end = c.lineEnd;
    Open("f.c", c.file);
    CtrlEnd();
    Type(C(), "int e;\nint f;");
    QApplication::clipboard()->setText("\r\nint p;\nint q;\r");
    Press(C(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(Save("f.c")), Shown(c.file + "int e;" + end + "int f;" + end + "int p;" + end + "int q;" + end))
        << Shown(c.file);
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// Where the file's line end would make one CR LF with the line end beside
// it (an LF after a lone CR, a CR before an LF), a line break typed or
// pasted is CR LF instead, and a line emptied between a lone CR and an LF
// ends with CR LF: the pane shows every line the user made or left, and the
// lines beside keep their line ends. Undo takes each back in one step.
TEST_F(PaneFiles, ALineBreakNeverJoinsTheLineEndBesideIt) {
  const auto down = [&](int lines) {
    CtrlHome();
    Press(C(), Qt::Key_Down, Qt::NoModifier, lines);
  };
  const auto paste = [&](const char* text) {
    QApplication::clipboard()->setText(text);
    Press(C(), Qt::Key_V, Qt::ControlModifier);
  };
  const struct Case {
    const char* what;
    std::string file;
    std::function<void()> act;
    int linesMore;
    std::string saved;
  } cases[] = {
      {"Return after a lone CR in an LF file", "a\rb\nc\nd\n",
       [&] {
         down(1);
         Type(C(), "\n");
       },
       1, "a\r\r\nb\nc\nd\n"},
      {"Return before an LF in a CR file", "a\rb\rc\nd",
       [&] {
         down(2);
         Press(C(), Qt::Key_End);
         Type(C(), "\n");
       },
       1, "a\rb\rc\r\n\nd"},
      {"a line break pasted after a lone CR", "a\rb\nc\nd\n",
       [&] {
         down(1);
         paste("\nx\n");
       },
       2, "a\r\r\nx\nb\nc\nd\n"},
      {"a line break pasted before an LF", "a\rb\rc\nd",
       [&] {
         down(2);
         Press(C(), Qt::Key_End);
         paste("x\n");
       },
       1, "a\rb\rcx\r\n\nd"},
      {"Delete empties a line between a lone CR and an LF", "a\rX\nb\nc\n",
       [&] {
         down(1);
         Press(C(), Qt::Key_Delete);
       },
       0, "a\r\r\nb\nc\n"},
      {"Backspace empties it", "a\r\xC3\xA9\nb\nc\n",
       [&] {
         down(1);
         Press(C(), Qt::Key_End);
         Press(C(), Qt::Key_Backspace);
       },
       0, "a\r\r\nb\nc\n"},
      {"the context menu's Delete empties it", "a\rX\nb\nc\n",
       [&] {
         down(1);
         Press(C(), Qt::Key_End, Qt::ShiftModifier);
         // The menu runs its own event loop; its command is chosen there.
         QTimer::singleShot(0, [] {
           if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
             for (QAction* a : menu->actions())
               if (a->text() == "Delete") a->trigger();
             menu->close();
           }
         });
         QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), C()->viewport()->mapToGlobal(QPoint()));
         QCoreApplication::sendEvent(C()->viewport(), &menu);
       },
       0, "a\r\r\nb\nc\n"},
      {"a cut takes two lines' text and the line end between", "a\rXY\nZ\nb\n",
       [&] {
         down(1);
         Press(C(), Qt::Key_Down, Qt::ShiftModifier);
         Press(C(), Qt::Key_End, Qt::ShiftModifier);
         form->RzToolbarButton3->trigger();
       },
       -1, "a\r\r\nb\n"},
  };
  for (const Case& c : cases) {
    Open("j.c", c.file);
    const int lines = C()->lines();
    c.act();
    EXPECT_EQ(C()->lines(), lines + c.linesMore) << c.what;
    const std::string pane = C()->Utf8Text();
    EXPECT_EQ(Shown(Save("j.c")), Shown(c.saved)) << c.what;
    // Undone in one step, redone in one, after which the caret stands
    // outside every CR LF.
    Press(C(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(C()->Utf8Text()), Shown(c.file)) << c.what;
    Press(C(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Shown(C()->Utf8Text()), Shown(pane)) << c.what;
    const auto caret = static_cast<std::size_t>(C()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    EXPECT_FALSE(caret > 0 && pane.compare(caret - 1, 2, "\r\n") == 0) << c.what << ", caret at " << caret;
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// The Pascal pane after a Translate holds text from no file: a line break
// typed into it takes CR LF, the line end of the generated text, whatever
// file the pane held before, until the translation is undone.
TEST_F(PaneFiles, ATranslationTakesCrLfLineBreaksUntilItIsUndone) {
  WriteAll(Path("old.pas"), "a: Integer;\n");
  answers = {Path("old.pas")};
  form->Pascalfile1->trigger();
  Type(C(), "int x;");
  form->Translate1->trigger();
  ASSERT_EQ(form->Status->text(), "Sucess !!!");
  TSyntaxMemo* pascal = form->PascalMemo;
  const std::string translation = pascal->Utf8Text();
  ASSERT_TRUE(translation.ends_with("\r\n")) << Shown(translation);
  Press(pascal, Qt::Key_End, Qt::ControlModifier);
  Type(pascal, "\n");
  EXPECT_EQ(Shown(pascal->Utf8Text()), Shown(translation + "\r\n"));

  // Undoing the line break and the translation brings back the file's text
  // and its line end.
  Press(pascal, Qt::Key_Z, Qt::ControlModifier, 2);
  EXPECT_EQ(Shown(pascal->Utf8Text()), Shown("a: Integer;\n"));
  Press(pascal, Qt::Key_End, Qt::ControlModifier);
  Type(pascal, "\n");
  EXPECT_EQ(Shown(pascal->Utf8Text()), Shown("a: Integer;\n\n"));
}

// A User types file whose lines end with a lone CR, LF or CR LF, with or
// without a byte-order mark, reads as its rows, saves back to its own bytes
// when nothing was changed, and its types take part in Translate.
TEST_F(PaneFiles, AUserTypesFileReadsAsItsRowsWhateverItsLineEnds) {
  const std::string lines[] = {"Alpha", "TAlpha", "Beta", "TBeta"};
  const auto file = [&](std::string_view end) {
    std::string bytes;
    for (const std::string& l : lines) (bytes += l) += end;
    return bytes;
  };
  ASSERT_EQ(file("\r").size(), 24u);
  typesform->OpenDialog1 = [this] { return Path("types.txt"); };
  typesform->SaveDialog1 = [this] { return Path("saved.txt"); };
  for (const std::string& bytes :
       {file("\r"), file("\n"), file("\r\n"), Marked(file("\r")), Marked(file("\n")), Marked(file("\r\n"))}) {
    WriteAll(Path("types.txt"), bytes);
    typesform->typesgrid->setRowCount(1);
    typesform->typesgrid->setItem(0, 0, new QTableWidgetItem("stale"));
    typesform->RzToolbarButton1->click();
    EXPECT_EQ(typesform->Rows(), (std::vector<UserTypeRow>{{"Alpha", "TAlpha"}, {"Beta", "TBeta"}, {"", ""}}))
        << Shown(bytes);
    typesform->RzToolbarButton2->click();
    EXPECT_EQ(Shown(ReadAll(Path("saved.txt"))), Shown(bytes));

    C()->SetUtf8Text("Alpha a;\r\nBeta b;\r\n");
    form->Translate1->trigger();
    EXPECT_EQ(form->Status->text(), "Sucess !!!") << Shown(bytes);
    const std::string pascal = form->PascalMemo->Utf8Text();
    EXPECT_NE(pascal.find("a:TAlpha;"), std::string::npos) << Shown(pascal);
    EXPECT_NE(pascal.find("b:TBeta;"), std::string::npos) << Shown(pascal);
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// A byte-order mark before text that is not UTF-8 is the file's mark all
// the same: no character of the pane, kept first and once, and the text
// after it reads one character a byte.
TEST_F(PaneFiles, AMarkBeforeSingleByteTextIsTheFilesMark) {
  const std::string text = "int a; /* caf\xE9 */\n";
  Open("marked.c", Marked(text));
  EXPECT_EQ(Shown(C()->Utf8Text()), Shown("int a; /* caf\xC3\xA9 */\n"));
  form->Translate1->trigger();
  EXPECT_EQ(form->Status->text(), "Sucess !!!");
  CtrlHome();
  Type(C(), "X");
  EXPECT_EQ(Shown(Save("marked.c")), Shown(Marked("X" + text)));
  Open("marked.c", Marked(text));
  CtrlHome();
  Press(C(), Qt::Key_Delete);
  EXPECT_EQ(Shown(Save("marked.c")), Shown(Marked(text.substr(1))));
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// Erase empties the text as Select All and Delete do: the pane keeps its
// file and the file's form, and one undo brings the text back.
TEST_F(PaneFiles, EraseKeepsTheFileAndItsForm) {
  Open("lf.c", Marked("int a;\nint b;\n"));
  form->RzToolbarButton13->trigger();
  EXPECT_EQ(C()->length(), 0);
  EXPECT_EQ(C()->FileName, Path("lf.c"));
  Type(C(), "int x;\nint y;");
  saveAnswers = {QMessageBox::Yes};
  form->Exit1->trigger();
  EXPECT_EQ(asked, (std::vector<QString>{"Save changes to lf.c?"}));
  EXPECT_EQ(Shown(ReadAll(Path("lf.c"))), Shown(Marked("int x;\nint y;")));

  // A single-byte file stays one; undo and redo of the Erase are one step
  // each and keep the file.
  Open("latin.c", "int \xE9;\r\n");
  form->RzToolbarButton13->trigger();
  Press(C(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(C()->Utf8Text()), Shown("int \xC3\xA9;\r\n"));
  EXPECT_FALSE(C()->isModified());
  Press(C(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(C()->length(), 0);
  EXPECT_EQ(C()->FileName, Path("latin.c"));
  Type(C(), "\xC3\xA9\n");
  EXPECT_EQ(Shown(Save("latin.c")), Shown("\xE9\r\n"));

  // The Pascal pane's Erase does the same.
  WriteAll(Path("u.pas"), "a: Integer;\n");
  answers = {Path("u.pas"), Path("u.pas")};
  form->Pascalfile1->trigger();
  form->RzToolbarButton14->trigger();
  EXPECT_EQ(form->PascalMemo->FileName, Path("u.pas"));
  Type(form->PascalMemo, "b\nc");
  form->Pascalfile2Click();
  EXPECT_EQ(Shown(ReadAll(Path("u.pas"))), Shown("b\nc"));
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

namespace {

// The address space the process takes now.
std::size_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// What of a pane an Open must leave alone when it fails.
struct PaneState {
  std::string text;
  QString file;
  FileForm form;
  bool modified;
  friend bool operator==(const PaneState&, const PaneState&) = default;
};

PaneState StateOf(TSyntaxMemo* pane) { return {pane->Utf8Text(), pane->FileName, pane->Form(), pane->isModified()}; }

// A reader's call that fails with an error number of its own.
int FailOpen(const char*, int, mode_t) { return errno = EACCES, -1; }
int FailFstat(int, struct stat*) { return errno = EIO, -1; }
ssize_t FailRead(int, void*, size_t) { return errno = EIO, -1; }

}  // namespace

// An Open that fails at any step, by the menu, the toolbar or a drop, leaves
// the pane's text, file, form, modified flag and undo history as they were,
// and says which file and why.
TEST_F(PaneFiles, AFailedOpenLeavesThePaneAsItWas) {
  const std::string a = "int a;\nint b;\n";
  Open("a.c", Marked(a));
  CtrlEnd();
  Type(C(), "X");
  const PaneState before = StateOf(C());
  ASSERT_TRUE(before.modified);

  QDir(dir.path()).mkdir("folder");
  WriteAll(Path("b.c"), "int b;\r\n");
  WriteAll(Path("nul.c"), std::string("int\0b;", 6));
  const auto open = [&](const QString& file) {
    answers = {file};
    form->Cfile1->trigger();
  };
  const auto toolbar = [&](const QString& file) {
    answers = {file};
    form->RzToolbarButton1->trigger();
  };
  const auto drop = [&](const QString& file) { DropFile(C(), file); };
  const struct Case {
    const char* what;
    std::function<void(const QString&)> how;
    QString file;
    FileSysCalls calls;
    std::string message;
  } cases[] = {
      {"open refused", open, Path("b.c"),
       [] {
         FileSysCalls c = SystemFileSysCalls();
         c.open = FailOpen;
         return c;
       }(),
       "cannot be opened for reading: Permission denied"},
      {"fstat failing", toolbar, Path("b.c"),
       [] {
         FileSysCalls c = SystemFileSysCalls();
         c.fstat = FailFstat;
         return c;
       }(),
       "cannot be read: Input/output error"},
      {"read failing", drop, Path("b.c"),
       [] {
         FileSysCalls c = SystemFileSysCalls();
         c.read = FailRead;
         return c;
       }(),
       "cannot be read: Input/output error"},
      {"a NUL byte", open, Path("nul.c"), SystemFileSysCalls(), "holds a NUL byte (at byte 3)"},
      {"a folder dropped", drop, Path("folder"), SystemFileSysCalls(),
       "cannot be opened for reading: Is a folder, not a regular file"},
      {"a folder opened", open, Path("folder"), SystemFileSysCalls(),
       "cannot be opened for reading: Is a folder, not a regular file"},
  };
  for (const Case& c : cases) {
    errors.clear();
    fileSysCalls = c.calls;
    c.how(c.file);
    fileSysCalls = SystemFileSysCalls();
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_TRUE(errors[0].startsWith("File '" + c.file + "' " + QString::fromStdString(c.message)))
        << c.what << ": " << errors[0].toStdString();
    EXPECT_TRUE(StateOf(C()) == before) << c.what;
  }

  // Memory that runs out while the file is read, decoded or put in the
  // pane: the address space is held to what the process takes plus a
  // growing margin, until the file opens.
  const std::size_t n = std::size_t{16} << 20;
  std::string big;
  big.reserve(n);
  while (big.size() < n) big += "/* " + std::string(92, 'x') + " */\n";
  WriteAll(Path("big.c"), big);
  struct rlimit unlimited;
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &unlimited), 0);
  int readerRefused = 0, loadRefused = 0;
  bool opened = false;
  for (std::size_t margin = 0; margin <= 12 * n && !opened; margin += n / 4) {
    errors.clear();
    struct rlimit limit = unlimited;
    limit.rlim_cur = AddressSpace() + margin;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    open(Path("big.c"));
    ::setrlimit(RLIMIT_AS, &unlimited);
    if (errors.empty()) {
      opened = true;
      break;
    }
    ASSERT_EQ(errors.size(), 1u) << margin;
    const QString name = "File '" + Path("big.c") + "' ";
    if (errors[0] == name + "cannot be read: The file is too large to hold in memory")
      ++readerRefused;
    else if (errors[0] == name + "is too large to open: there is not enough memory for its text")
      ++loadRefused;
    else
      ADD_FAILURE() << margin << ": " << errors[0].toStdString();
    ASSERT_TRUE(StateOf(C()) == before) << "margin " << margin;
  }
  EXPECT_GT(readerRefused, 0);
  EXPECT_GT(loadRefused, 0);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(C()->Utf8Text() == big);
  EXPECT_EQ(C()->FileName, Path("big.c"));
  EXPECT_FALSE(C()->isModified());

  // The undo history is the one the pane had: the Open, the typed X, the
  // Open of a.c.
  Press(C(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(StateOf(C()) == before);
  Press(C(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(C()->Utf8Text()), Shown(a));
  EXPECT_EQ(C()->FileName, Path("a.c"));
  EXPECT_EQ(Shown(Save("a.c")), Shown(Marked(a)));
  Press(C(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(C()->length(), 0);
  EXPECT_TRUE(C()->FileName.isEmpty());
}

// --- Random keys on generated files ---

namespace {

// A file as the property generates it, and what the pane must make of it.
struct GeneratedFile {
  std::string bytes;
  std::string text;  // the pane's text, UTF-8, without the byte-order mark
  bool byteOrderMark = false;
  bool latin1 = false;
  std::string lineEnd;  // the line end the file has most, that new lines take
};

// Lines of C-like text with blanks, tabs, braces, Ctrl-Z, e-acute and the
// euro sign, ended by LF, CR LF, a lone CR or CR CR LF (one kind throughout
// or a mix), the last line perhaps without a line end, perhaps blank lines
// after it; UTF-8 with or without a byte-order mark, or single-byte.
GeneratedFile GenerateFile(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  static constexpr std::string_view pieces[] = {"int", " ", "a", "x1",   ";",        "=",
                                                "\t",  "{", "}", "\x1A", "\xC3\xA9", "\xE2\x82\xAC"};
  static constexpr std::string_view ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
  GeneratedFile f;
  f.latin1 = pick(4) == 0;
  f.byteOrderMark = !f.latin1 && pick(3) == 0;
  // One line end throughout, or each line its own: any of them, or LF and a
  // lone CR, which a line break could join.
  const std::size_t kind = pick(8);
  const auto end = [&] { return ends[kind < 4 ? kind : kind == 4 ? pick(4) : pick(2) * 2]; };
  const std::size_t lines = pick(9);
  for (std::size_t l = 0; l < lines; ++l) {
    for (std::size_t n = pick(6); n > 0; --n) {
      const std::string_view p = pieces[pick(std::size(pieces))];
      f.text += f.latin1 && p == "\xE2\x82\xAC" ? "\xC3\xA9" : p;  // single bytes hold no euro sign
    }
    if (l + 1 < lines || pick(3) != 0) f.text += end();
  }
  if (lines > 0)
    for (std::size_t n = pick(3); n > 0; --n) f.text += end();
  // An e-acute as one byte is what makes a file single-byte.
  if (f.latin1 && f.text.find("\xC3\xA9") == std::string::npos) f.text.insert(0, "\xC3\xA9");

  f.bytes = f.byteOrderMark ? std::string(Bom) : std::string();
  for (std::size_t i = 0; i < f.text.size(); ++i) {
    if (f.latin1 && f.text.compare(i, 2, "\xC3\xA9") == 0) {
      f.bytes += '\xE9';
      ++i;
    } else {
      f.bytes += f.text[i];
    }
  }
  std::size_t crlf = 0, lf = 0, cr = 0;
  for (std::size_t i = 0; i < f.text.size(); ++i) {
    if (f.text[i] == '\n') ++lf;
    if (f.text[i] != '\r') continue;
    if (i + 1 < f.text.size() && f.text[i + 1] == '\n')
      ++crlf, ++i;
    else
      ++cr;
  }
  // The most; a tie goes to CR LF, then to LF.
  f.lineEnd = crlf >= lf && crlf >= cr ? "\r\n" : lf >= cr ? "\n" : "\r";
  return f;
}

// How many line ends a text has: CR LF, LF and a lone CR each one.
std::size_t LineEnds(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') ++n;
  }
  return n;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

// The bytes `text` takes in a file: one a character when single-byte.
std::size_t FileLength(std::string_view text, bool latin1) {
  if (!latin1) return text.size();
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The key presses of the property, each with what it may do to the text.
enum class Does { Nothing, Types, BreaksTheLine, DeletesBack, DeletesForward, Pastes, UndoesOrRedoes };

struct KeyPress {
  std::string name;
  Does does = Does::Nothing;
  std::string typed;  // Types: the character; Pastes: the clipboard's text
  std::function<void(QWidget*)> press;
  std::function<void(QWidget*)> moveFirst;  // keys that move the caret first
};

// A key press of the property, with what it may do to the text.
KeyPress MakeKeyPress(std::string name, Does does, std::string typed, std::function<void(QWidget*)> press) {
  return {std::move(name), does, std::move(typed), std::move(press), {}};
}

KeyPress PickKeyPress(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m, int times) {
    return [k, m, times](QWidget* w) { Press(w, k, m, times); };
  };
  const std::size_t r = pick(40);
  if (r < 11) {
    static constexpr std::string_view typed[] = {"a", "q", "z", "0",        "9",        " ",           ";",
                                                 "=", "(", "*", "\xC3\xA9", "\xC3\xA9", "\xE2\x82\xAC"};
    const std::string c(typed[pick(std::size(typed))]);
    return MakeKeyPress("type " + c, Does::Types, c, [c](QWidget* w) { Type(w, c); });
  }
  if (r < 15) return MakeKeyPress("Return", Does::BreaksTheLine, "", key(Qt::Key_Return, Qt::NoModifier, 1));
  if (r < 18) return MakeKeyPress("Backspace", Does::DeletesBack, "", key(Qt::Key_Backspace, Qt::NoModifier, 1));
  if (r < 21) return MakeKeyPress("Delete", Does::DeletesForward, "", key(Qt::Key_Delete, Qt::NoModifier, 1));
  if (r < 31) {
    // The caret moves, or a selection grows that the next key types over.
    static const std::pair<const char*, Qt::Key> moves[] = {{"Home", Qt::Key_Home}, {"End", Qt::Key_End},
                                                            {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right},
                                                            {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down}};
    const auto& [name, k] = moves[pick(std::size(moves))];
    const bool select = r >= 27, control = !select && r >= 25 && (k == Qt::Key_Home || k == Qt::Key_End);
    const int times = control ? 1 : 1 + static_cast<int>(pick(3));
    const Qt::KeyboardModifiers m = select ? Qt::ShiftModifier : control ? Qt::ControlModifier : Qt::NoModifier;
    const std::string modifier = select ? "Shift+" : control ? "Ctrl+" : "";
    return MakeKeyPress(modifier + name + " x" + std::to_string(times), Does::Nothing, "", key(k, m, times));
  }
  if (r < 33) return MakeKeyPress("Ctrl+Z", Does::UndoesOrRedoes, "", key(Qt::Key_Z, Qt::ControlModifier, 1));
  if (r < 34) return MakeKeyPress("Ctrl+Y", Does::UndoesOrRedoes, "", key(Qt::Key_Y, Qt::ControlModifier, 1));
  if (r < 38) {
    // Chords that no command takes, and Alt alone.
    static constexpr char letters[] = "AEFGKNQRSWZ1";
    const char letter = letters[pick(std::size(letters) - 1)];
    static constexpr char free[] = "EGKNQRW";  // no command takes Ctrl with these
    const char control = free[pick(std::size(free) - 1)];
    switch (pick(4)) {
      case 0: return MakeKeyPress("Alt", Does::Nothing, "", key(Qt::Key_Alt, Qt::AltModifier, 1));
      case 1:
        return MakeKeyPress(std::string("Alt+") + letter, Does::Nothing, "", key(Qt::Key(letter), Qt::AltModifier, 1));
      case 2:
        return MakeKeyPress(std::string("Alt+Shift+") + letter, Does::Nothing, "",
                            key(Qt::Key(letter), Qt::AltModifier | Qt::ShiftModifier, 1));
      default:
        return MakeKeyPress(std::string("Ctrl+") + control, Does::Nothing, "",
                            key(Qt::Key(control), Qt::ControlModifier, 1));
    }
  }
  static constexpr std::string_view clips[] = {"p", "p\r\n", "\nq", "r\r\ns\r", "\n", "t\nu"};
  const std::string clip(clips[pick(std::size(clips))]);
  return MakeKeyPress("paste " + testing::PrintToString(clip), Does::Pastes, clip, [clip](QWidget* w) {
    QApplication::clipboard()->setText(QString::fromStdString(clip));
    Press(w, Qt::Key_V, Qt::ControlModifier);
  });
}

// A random key press; one that edits is made, as often as not, at the start
// or the end of a line (Ctrl+Home, then Down to it), where a line end stands
// beside it.
KeyPress RandomKeyPress(std::mt19937& random) {
  KeyPress k = PickKeyPress(random);
  if (k.does == Does::Nothing || k.does == Does::UndoesOrRedoes || random() % 2 == 0) return k;
  const int line = static_cast<int>(random() % 8);
  const bool end = random() % 2 != 0;
  k.name = "line " + std::to_string(line + 1) + (end ? " end, " : " start, ") + k.name;
  k.moveFirst = [line, end](QWidget* w) {
    Press(w, Qt::Key_Home, Qt::ControlModifier);
    Press(w, Qt::Key_Down, Qt::NoModifier, line);
    if (end) Press(w, Qt::Key_End);
  };
  return k;
}

// The origins of the bytes of `now`, a text made from `before`, whose
// bytes have the origins `origin`, by one change that starts at `start`:
// the bytes it kept at the start and at the end keep theirs, the others are
// new (-1).
std::vector<int> Changed(std::string_view before, const std::vector<int>& origin, std::string_view now,
                         std::size_t start) {
  std::size_t same = 0;
  while (same < start && same < before.size() && same < now.size() && before[same] == now[same]) ++same;
  std::size_t sameAtEnd = 0;
  while (sameAtEnd < before.size() - same && sameAtEnd < now.size() - same &&
         before[before.size() - 1 - sameAtEnd] == now[now.size() - 1 - sameAtEnd])
    ++sameAtEnd;
  std::vector<int> changed(origin.begin(), origin.begin() + static_cast<std::ptrdiff_t>(same));
  changed.resize(now.size() - sameAtEnd, -1);
  changed.insert(changed.end(), origin.end() - static_cast<std::ptrdiff_t>(sameAtEnd), origin.end());
  return changed;
}

// The line end a line break between `before` and `after` takes: the file's,
// or CR LF where the file's would join a lone CR before it or an LF after.
std::string LineBreakBetween(std::string_view before, std::string_view after, const std::string& lineEnd) {
  if ((lineEnd.front() == '\n' && before.ends_with('\r')) || (lineEnd.back() == '\r' && after.starts_with('\n')))
    return "\r\n";
  return lineEnd;
}

}  // namespace

// Generated files, each opened into the C pane and put through random key
// presses at random places, the very start and end included, then saved:
// loading the saved bytes again shows the pane's text; the lines no key
// touched keep their bytes and line ends; no chord types anything; a file's
// byte-order mark is first in the saved file and once, and a file without
// one gets none; every new line break takes the file's line end, and none
// joins a line end beside it. Each key's effect is checked as it is made.
TEST_F(PaneFiles, RandomKeysOnGeneratedFilesChangeOnlyWhatTheyType) {
  std::mt19937 random(32);
  constexpr int Files = 120, Keys = 30;
  // How often the cases that matter came up: files with a mark, single-byte
  // files asked about UTF-8, line breaks kept apart from a line end.
  int marked = 0, questions = 0, keptApart = 0;
  for (int f = 0; f < Files; ++f) {
    const GeneratedFile file = GenerateFile(random);
    marked += file.byteOrderMark;
    const QString name = QString("f%1.c").arg(f);
    const std::string beforeOpen = C()->Utf8Text();
    Open(name, file.bytes);
    std::ostringstream steps;
    steps << "file " << f << ": " << Shown(file.bytes) << '\n';
    ASSERT_EQ(Shown(C()->Utf8Text()), Shown(file.text)) << steps.str();

    // Every text the pane held since the Open, each with the origin of its
    // bytes: the index in the opened text, or -1 for a byte the keys made.
    std::vector<int> origin(file.text.size());
    std::iota(origin.begin(), origin.end(), 0);
    std::vector<std::pair<std::string, std::vector<int>>> history = {{file.text, origin}};
    for (int k = 0; k < Keys; ++k) {
      const KeyPress key = RandomKeyPress(random);
      steps << key.name << '\n';
      const std::string before = C()->Utf8Text();
      if (key.moveFirst) {
        key.moveFirst(C());
        ASSERT_EQ(Shown(C()->Utf8Text()), Shown(before)) << steps.str();
      }
      const auto s = static_cast<std::size_t>(C()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
      const auto e = static_cast<std::size_t>(C()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
      const std::string_view head = std::string_view(before).substr(0, s), tail = std::string_view(before).substr(e);
      key.press(C());
      const std::string after = C()->Utf8Text();
      const std::string trace = steps.str() + "before " + Shown(before) + "\nafter  " + Shown(after);

      // What a deletion leaves: CR LF for an LF that would join a lone CR.
      const auto deleted = [&](std::size_t from, std::size_t to) {
        const std::string_view rest = std::string_view(before).substr(to);
        const bool apart = before.substr(0, from).ends_with('\r') && rest.starts_with('\n');
        keptApart += apart;
        return before.substr(0, from) + (apart ? "\r" : "") + std::string(rest);
      };
      std::size_t changeStart = s;
      switch (key.does) {
        case Does::Nothing: ASSERT_EQ(Shown(after), Shown(before)) << trace; break;
        case Does::Types:
          ASSERT_EQ(Shown(after), Shown(std::string(head) + key.typed + std::string(tail))) << trace;
          break;
        case Does::BreaksTheLine: {
          // The line break, then the indentation of the new line, which may
          // take the place of the blanks it started with.
          const std::string lineBreak = LineBreakBetween(head, tail, file.lineEnd);
          keptApart += lineBreak != file.lineEnd;
          ASSERT_TRUE(after.starts_with(std::string(head) + lineBreak)) << trace;
          std::string_view rest = WithoutLeadingBlanks(std::string_view(after).substr(s + lineBreak.size()));
          const std::string_view kept = WithoutLeadingBlanks(tail);
          if (kept.starts_with('\n') && lineBreak.back() == '\r' && rest.starts_with("\r\n")) rest.remove_prefix(1);
          ASSERT_EQ(Shown(rest), Shown(kept)) << trace;
          ASSERT_EQ(LineEnds(after), LineEnds(head) + 1 + LineEnds(tail)) << trace;
          break;
        }
        case Does::DeletesBack:
        case Does::DeletesForward: {
          std::size_t from = s, to = e;
          if (from == to && key.does == Does::DeletesBack && from > 0) {
            from = from >= 2 && before.compare(from - 2, 2, "\r\n") == 0 ? from - 2 : from - 1;
            while (from > 0 && (static_cast<unsigned char>(before[from]) & 0xC0) == 0x80) --from;
          } else if (from == to && key.does == Does::DeletesForward && to < before.size()) {
            to = before.compare(to, 2, "\r\n") == 0 ? to + 2 : to + 1;
            while (to < before.size() && (static_cast<unsigned char>(before[to]) & 0xC0) == 0x80) ++to;
          }
          ASSERT_EQ(Shown(after), Shown(deleted(from, to))) << trace;
          changeStart = from;
          ASSERT_EQ(LineEnds(after), LineEnds(before.substr(0, from)) + LineEnds(before.substr(to))) << trace;
          break;
        }
        case Does::Pastes: {
          std::string pasted;
          for (std::size_t i = 0; i < key.typed.size(); ++i) {
            const char c = key.typed[i];
            if (c != '\r' && c != '\n') {
              pasted += c;
              continue;
            }
            if (c == '\r' && i + 1 < key.typed.size() && key.typed[i + 1] == '\n') ++i;
            pasted += LineBreakBetween(pasted.empty() ? head : "", i + 1 == key.typed.size() ? tail : "", file.lineEnd);
            keptApart += pasted.ends_with("\r\n") && file.lineEnd != "\r\n";
          }
          ASSERT_EQ(Shown(after), Shown(std::string(head) + pasted + std::string(tail))) << trace;
          ASSERT_EQ(LineEnds(after), LineEnds(head) + LineEnds(key.typed) + LineEnds(tail)) << trace;
          break;
        }
        case Does::UndoesOrRedoes:
          if (C()->FileName != Path(name)) {
            // Undone past the Open: the text from before it, until the Open
            // is redone.
            ASSERT_EQ(Shown(after), Shown(beforeOpen)) << trace;
            Press(C(), Qt::Key_Y, Qt::ControlModifier);
            steps << "Ctrl+Y\n";
            ASSERT_EQ(Shown(C()->Utf8Text()), Shown(file.text)) << trace;
            ASSERT_EQ(C()->FileName, Path(name)) << trace;
          }
          break;
      }
      // The caret never stands inside a character or a CR LF.
      const std::string now = C()->Utf8Text();
      const auto caret = static_cast<std::size_t>(C()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
      ASSERT_LE(caret, now.size()) << trace;
      if (caret > 0 && caret < now.size()) {
        ASSERT_FALSE(now[caret - 1] == '\r' && now[caret] == '\n') << trace;
        ASSERT_NE(static_cast<unsigned char>(now[caret]) & 0xC0, 0x80) << trace;
      }

      // Where the bytes came from: an undo or redo gives back a text the
      // pane held; any other key changed one stretch of them. A line break
      // is undone before it without the new line's indentation.
      if (key.does == Does::UndoesOrRedoes) {
        const auto held = std::find_if(history.rbegin(), history.rend(), [&](const auto& h) { return h.first == now; });
        ASSERT_NE(held, history.rend()) << trace << "\nan undo or redo gives a text the pane never held";
        origin = held->second;
      } else {
        if (key.does == Does::BreaksTheLine) {
          const std::string unindented =
              std::string(head) + LineBreakBetween(head, tail, file.lineEnd) + std::string(tail);
          history.emplace_back(unindented, Changed(before, origin, unindented, s));
        }
        origin = Changed(before, origin, now, changeStart);
      }
      history.emplace_back(now, origin);
    }

    // Save, answering the question a euro sign asks in a single-byte file.
    const std::string text = C()->Utf8Text();
    const bool asks = file.latin1 && text.find("\xE2\x82\xAC") != std::string::npos;
    QString asked;
    QTimer::singleShot(0, form, [&asked] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
      }
    });
    const std::string saved = Save(name);
    QCoreApplication::processEvents();
    ASSERT_EQ(!asked.isEmpty(), asks) << steps.str() << asked.toStdString();
    questions += asks;
    ASSERT_TRUE(errors.empty()) << steps.str() << errors[0].toStdString();
    const bool latin1 = file.latin1 && !asks;

    // A file's mark first and once; none for a file without one.
    const std::size_t mark = saved.find(Bom);
    if (file.byteOrderMark) {
      ASSERT_EQ(mark, 0u) << steps.str() << Shown(saved);
      ASSERT_EQ(saved.find(Bom, 1), std::string::npos) << steps.str() << Shown(saved);
    } else {
      ASSERT_EQ(mark, std::string::npos) << steps.str() << Shown(saved);
    }

    // Every line of the file that no key touched (its bytes all there, in
    // their order, nothing typed or deleted among them) has the bytes it had
    // in the file, its line end included, and that line end joined none
    // beside it. Only a Yes to the UTF-8 question writes its characters anew.
    std::size_t lineStart = 0;
    while (lineStart < file.text.size()) {
      std::size_t lineEnd = std::min(file.text.find_first_of("\r\n", lineStart), file.text.size());
      if (lineEnd < file.text.size()) lineEnd += file.text.compare(lineEnd, 2, "\r\n") == 0 ? 2 : 1;
      const std::string_view line = std::string_view(file.text).substr(lineStart, lineEnd - lineStart);
      const auto at = static_cast<std::size_t>(std::find(origin.begin(), origin.end(), lineStart) - origin.begin());
      bool untouched = at + line.size() <= origin.size();
      for (std::size_t i = 0; untouched && i < line.size(); ++i)
        untouched = origin[at + i] == static_cast<int>(lineStart + i);
      if (untouched) {
        const std::string_view stands = std::string_view(text).substr(at);
        ASSERT_FALSE(line.ends_with('\r') && stands.substr(line.size()).starts_with('\n'))
            << steps.str() << "line " << Shown(line) << " joined the LF after it in " << Shown(text) << " at " << at;
        ASSERT_FALSE(line.starts_with('\n') && at > 0 && text[at - 1] == '\r' && origin[at - 1] >= 0)
            << steps.str() << "line " << Shown(line) << " joined the CR before it in " << Shown(text) << " at " << at;
        const std::size_t inFile = (file.byteOrderMark ? Bom.size() : 0) + FileLength(text.substr(0, at), latin1);
        const std::size_t lineInFile =
            (file.byteOrderMark ? Bom.size() : 0) + FileLength(file.text.substr(0, lineStart), file.latin1);
        const std::string bytes =
            latin1 == file.latin1 ? file.bytes.substr(lineInFile, FileLength(line, latin1)) : std::string(line);
        ASSERT_EQ(Shown(saved.substr(inFile, bytes.size())), Shown(bytes)) << steps.str() << "line " << Shown(line);
      }
      lineStart = lineEnd;
    }

    // Loading the saved file again shows the pane's text.
    answers = {Path(name)};
    form->Cfile1->trigger();
    ASSERT_EQ(Shown(C()->Utf8Text()), Shown(text)) << steps.str() << Shown(saved);
  }
  EXPECT_GT(marked, 0);
  EXPECT_GT(questions, 0);
  EXPECT_GT(keptApart, 0);
}

// Every command of the C pane's key map, sent as a key press at random
// places of generated files that mix lone CR, LF and CR LF (with and without
// a mark, single-byte and UTF-8), rectangles and multiple selections among
// them: no line end the command left whole joins a neighbour or is split,
// one undo gives back the text before the command and one redo the text
// after it, and the file saved at the end loads back as the pane showed.
TEST_F(PaneFiles, EveryCommandOfTheKeyMapKeepsLineEndsApart) {
  std::mt19937 random(36);
  const std::vector<line_ends::Command> commands = line_ends::KeyMapCommands(C());
  ASSERT_GT(commands.size(), 60u);
  line_ends::Origins origins(C());
  int changed = 0;
  for (int f = 0; f < 40; ++f) {
    const GeneratedFile file = GenerateFile(random);
    const std::string bytes =
        f % 2 ? file.bytes : (file.byteOrderMark ? std::string(Bom) : "") + line_ends::GeneratedText(random);
    Open("p.c", bytes);
    std::ostringstream steps;
    steps << "file " << Shown(bytes) << '\n';
    for (int k = 0; k < 25; ++k) {
      if (random() % 2) {
        line_ends::PlaceCaret(C(), random);
        steps << "select " << C()->SendScintilla(QsciScintillaBase::SCI_GETANCHOR) << ".."
              << C()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) << '\n';
      }
      const line_ends::Command& command = commands[random() % commands.size()];
      steps << command.name << '\n';
      const std::string before = C()->Utf8Text();
      origins.Start(before);
      // The editor merges typing and deleting next to the last typed or
      // deleted into one undo step: each command is a step of its own here.
      C()->beginUndoAction();
      C()->endUndoAction();
      command.press(C());
      const std::string after = C()->Utf8Text();
      if (command.undoes) continue;
      const std::string trace = steps.str() + "before " + Shown(before) + "\nafter  " + Shown(after);
      const std::string wrong = origins.Check(after);
      ASSERT_EQ(wrong, "") << trace;
      ASSERT_EQ(C()->lines(), static_cast<int>(LineEnds(after)) + 1) << trace;
      if (after == before) continue;
      ++changed;
      Press(C(), Qt::Key_Z, Qt::ControlModifier);
      ASSERT_EQ(Shown(C()->Utf8Text()), Shown(before)) << trace << "\nafter one undo";
      // Nothing but the command is left to redo.
      Press(C(), Qt::Key_Y, Qt::ControlModifier, 2);
      ASSERT_EQ(Shown(C()->Utf8Text()), Shown(after)) << trace << "\nafter a redo";
    }
    const std::string text = C()->Utf8Text();
    QTimer::singleShot(0, form, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->button(QMessageBox::Yes)->click();
    });
    Save("p.c");
    QCoreApplication::processEvents();
    answers = {Path("p.c")};
    form->Cfile1->trigger();
    ASSERT_EQ(Shown(C()->Utf8Text()), Shown(text)) << steps.str();
  }
  EXPECT_GT(changed, 150);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// What a line end of the editor's own commands used to join, each as a user
// does it: the pane shows every line the command did not remove, the saved
// bytes are what the pane shows, and one undo takes the command back.
TEST_F(PaneFiles, TheEditorsLineCommandsKeepLineEndsApart) {
  const auto at = [&](int line, bool end = false) {
    CtrlHome();
    Press(C(), Qt::Key_Down, Qt::NoModifier, line);
    if (end) Press(C(), Qt::Key_End);
  };
  // Lines 2 to 4 as a rectangle, made upwards from the end of line 4.
  const auto rectangle = [&] {
    at(3, true);
    Press(C(), Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier, 2);
    Press(C(), Qt::Key_Home, Qt::AltModifier | Qt::ShiftModifier);
  };
  const std::string rect = "ab\rXY\ncd\rXY\nef\r\ngh\r\n";
  const std::string rectDone = "ab\r\r\n\r\r\nef\r\ngh\r\n";
  const struct Case {
    const char* what;
    std::string file;
    std::function<void()> act;
    std::string saved;
    std::string undone = file;  // after one Ctrl+Z
  } cases[] = {
      {"Ctrl+T swaps a line with an empty one above", "\ra\nb",
       [&] {
         at(1);
         Press(C(), Qt::Key_T, Qt::ControlModifier);
       },
       "a\r\r\nb"},
      {"Ctrl+D duplicates an empty line after a lone CR", "int a;\r\rint b;\nint c;\n",
       [&] {
         at(1);
         Press(C(), Qt::Key_D, Qt::ControlModifier);
       },
       "int a;\r\r\n\rint b;\nint c;\n"},
      {"Delete on a rectangle", rect,
       [&] {
         rectangle();
         Press(C(), Qt::Key_Delete);
       },
       rectDone},
      {"Backspace on a rectangle", rect,
       [&] {
         rectangle();
         Press(C(), Qt::Key_Backspace);
       },
       rectDone},
      {"Ctrl+X on a rectangle", rect,
       [&] {
         rectangle();
         Press(C(), Qt::Key_X, Qt::ControlModifier);
       },
       rectDone},
      {"a paste over a rectangle", rect,
       [&] {
         QApplication::clipboard()->setText("Q");
         rectangle();
         Press(C(), Qt::Key_V, Qt::ControlModifier);
       },
       "ab\rQ\n\r\r\nef\r\ngh\r\n"},
      {"Shift+Tab over lines 2 to 4", "a\r\tc\nx\r\t\ny\r\n",
       [&] {
         at(1);
         Press(C(), Qt::Key_Down, Qt::ShiftModifier, 3);
         Press(C(), Qt::Key_Backtab, Qt::ShiftModifier);
       },
       // The pane's indentation step is one column: a tab gives three blanks.
       "a\r   c\nx\r   \ny\r\n"},
      {"Shift+Tab over lines 2 to 4 until line 4 is empty", "a\r\tc\nx\r\t\ny\r\n",
       [&] {
         at(1);
         Press(C(), Qt::Key_Down, Qt::ShiftModifier, 3);
         Press(C(), Qt::Key_Backtab, Qt::ShiftModifier, 4);
       },
       "a\rc\nx\r\r\ny\r\n", "a\r c\nx\r \ny\r\n"},
      {"a rectangle copied and pasted over itself", rect,
       [&] {
         rectangle();
         Press(C(), Qt::Key_C, Qt::ControlModifier);
         Press(C(), Qt::Key_V, Qt::ControlModifier);
       },
       // The rectangle's lines are emptied on the way, so their LF is made
       // CR LF; each line gets its own text back.
       "ab\rXY\r\ncd\rXY\r\nef\r\ngh\r\n"},
      {"a rectangle cut and pasted back", rect,
       [&] {
         rectangle();
         Press(C(), Qt::Key_X, Qt::ControlModifier);
         Press(C(), Qt::Key_V, Qt::ControlModifier);
       },
       "ab\rXY\r\ncd\rXY\r\nef\r\ngh\r\n", rectDone},
      {"a drag of a line's text to the start of the text", "A\r\n\rXY\nB",
       [&] {
         C()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 4UL, 6L);
         line_ends::MoveSelectionAsADropDoes(C(), 0);
       },
       "XYA\r\n\r\r\nB"},
  };
  for (const Case& c : cases) {
    Open("j.c", c.file);
    c.act();
    const std::string pane = C()->Utf8Text();
    EXPECT_EQ(C()->lines(), static_cast<int>(LineEnds(pane)) + 1) << c.what;
    EXPECT_EQ(Shown(Save("j.c")), Shown(c.saved)) << c.what;
    Press(C(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(C()->Utf8Text()), Shown(c.undone)) << c.what;
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}

// A line break and the indentation the editor gives the new line undo in
// one step, by whichever key makes it; typing on either side of it undoes
// as one step each.
TEST_F(PaneFiles, ALineBreakUndoesInOneStepWithItsIndentation) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } breaks[] = {
      {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Return, Qt::ShiftModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& b : breaks) {
    Open("i.c", "{\r\n\tint a;\r\n}\r\n");
    Press(C(), Qt::Key_Down);
    Press(C(), Qt::Key_End);
    QTest::keyClicks(C(), "xy");
    const std::string typed = C()->Utf8Text();
    ASSERT_EQ(Shown(typed), Shown("{\r\n\tint a;xy\r\n}\r\n"));
    Press(C(), b.key, b.modifiers);
    const std::string broken = C()->Utf8Text();
    ASSERT_EQ(Shown(broken), Shown("{\r\n\tint a;xy\r\n\t\r\n}\r\n"));
    QTest::keyClicks(C(), "cd");
    const std::string after = C()->Utf8Text();
    // Each Ctrl+Z takes back one of: the typing after the line break, the
    // line break with its indentation, the typing before it.
    for (const std::string& expected : {broken, typed, std::string("{\r\n\tint a;\r\n}\r\n")}) {
      Press(C(), Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(Shown(C()->Utf8Text()), Shown(expected)) << b.key;
    }
    Press(C(), Qt::Key_Y, Qt::ControlModifier, 2);
    EXPECT_EQ(Shown(C()->Utf8Text()), Shown(broken)) << b.key;
    Press(C(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Shown(C()->Utf8Text()), Shown(after)) << b.key;
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
}
