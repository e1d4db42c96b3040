// GUILumbrik's main window, offscreen: its actions, settings, the Open
// command with a scripted file chooser and scripted answers, Save, search,
// Help and About.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPrinter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <Qsci/qsciprinter.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

#include "qt_env.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string_view>

#include "HelpViewer.h"
#include "LumbTestSupport.h"
#include "Main.h"
#include "filesyscalls.h"
#include "frmAbout.h"
#include "line_end_property.h"
#include "textlines.h"

using namespace lumbrik;
using namespace lumbrik::test;

// Allocations of at least BigAllocation bytes: while bigAllocationsToPass
// is not negative, that many succeed and the next one fails, as it would
// when the memory runs out; the editor's own allocations included.
namespace {
constexpr std::size_t BigAllocation = std::size_t(1) << 20;
long bigAllocationsToPass = -1;
}  // namespace

void* operator new(std::size_t size) {
  if (size >= BigAllocation && bigAllocationsToPass >= 0 && bigAllocationsToPass-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

long SelectionStart(QsciScintilla* pane) { return pane->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART); }

// Lines of a settings file as "key=value" strings, CR LF ends checked.
std::vector<std::string> IniLines(const std::string& file) {
  const std::string text = ReadBytes(file);
  const std::vector<std::string> lines = SplitLineTexts(text, LineBreaks::Lf);
  EXPECT_EQ(JoinCrLf(lines), text) << "not CR LF";
  return lines;
}

// Whether bytes are a whole PDF document.
bool CompletePdf(const std::string& bytes) {
  return bytes.rfind("%PDF", 0) == 0 &&
         bytes.find("%%EOF", bytes.size() < 8 ? 0 : bytes.size() - 8) != std::string::npos;
}

// Lines "line 1 of the unit" to "line N of the unit", each ending in LF:
// enough of them fill several printed pages.
QString NumberedLines(int n) {
  QString text;
  for (int i = 1; i <= n; ++i) text += QString("line %1 of the unit\n").arg(i);
  return text;
}

// A key press and its release as a keyboard gives them to the widget with
// the focus (or the open menu): the key, its modifiers (pressed first and
// released last) and the text the key would type.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
  QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
  ASSERT_NE(to, nullptr) << "nothing has the focus";
  QTest::sendKeyEvent(QTest::Click, to, key, text, modifiers);
}

// Typing a character that has a key of its own.
void Type(const QString& text) {
  for (const QChar c : text) {
    const Qt::Key key = c.isLetter() ? static_cast<Qt::Key>(c.toUpper().unicode()) : static_cast<Qt::Key>(c.unicode());
    Key(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
  }
}

// Answers every message box that comes up while it lives with Answer, and
// keeps what each said as "title|text".
class BoxAnswerer {
 public:
  explicit BoxAnswerer(QMessageBox::StandardButton answer) : Answer(answer) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      Shown << box->windowTitle() + "|" + box->text();
      if (QAbstractButton* b = box->button(Answer))
        b->click();
      else
        box->reject();
    });
    timer_.start();
  }

  QMessageBox::StandardButton Answer;
  QStringList Shown;

 private:
  QTimer timer_;
};

class Window : public ::testing::Test {
 protected:
  void TearDown() override {
    if (form) form->close();
    form.reset();
    CloseHelp();
  }

  // The window over the settings file ini (absent unless written first),
  // with every dialog and message box scripted.
  void Make() {
    form = std::make_unique<TMainForm>(Q(dir / "GUILumbrik.ini"));
    form->ChooseHeaders = [this](const QString& start) {
      startFolders.push_back(start);
      return chosen;
    };
    form->ChooseSaveName = [this] { return saveName; };
    form->AskOverwrite = [this](const QString& text, const QString& caption, const QString& unit) {
      questions.push_back(caption + ": " + text + " (" + unit + ")");
      return answer;
    };
    form->ShowError = [this](const QString& m) { errors.push_back(m); };
    form->ShowMessage = [this](const QString& m) { messages.push_back(m); };
    form->AskSaveChanges = [this](const QString& text) {
      saveQuestions.push_back(text);
      return saveAnswer;
    };
    form->Engine().Clock = FixedClock;
  }
  void ShowActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // The Pascal pane holds text and has the focus; Print prints it as a PDF
  // into printTarget.
  void ReadyToPrintIntoAFile(const QString& text) {
    form->MemoPas->setText(text);
    form->MemoPas->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
    form->ChoosePrinter = [this](QPrinter* printer) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(Q(printTarget));
      return true;
    };
  }
  // The unit API.PAS, made of `unit`, shown in the Pascal pane, which has
  // the focus.
  void OpenUnit(const std::string& unit) {
    WriteBytes(dir / "api.h", "int f(int a);\n");
    WriteBytes(dir / "API.PAS", unit);
    chosen = {Q(dir / "api.h")};
    answer = OverwriteAnswer::No;
    form->actOpen->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    FocusPascalPane();
  }
  // The window active (as the window manager leaves it after a message
  // box) and the Pascal pane with the focus.
  void FocusPascalPane() {
    form->activateWindow();
    form->MemoPas->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  }
  QStringList Items() const {
    QStringList names;
    for (int i = 0; i < form->ListView1->count(); ++i) names << form->ListView1->item(i)->text();
    return names;
  }

  ScratchDir dir;
  std::unique_ptr<TMainForm> form;
  QStringList chosen;
  QStringList startFolders;
  QString saveName;
  OverwriteAnswer answer = OverwriteAnswer::Yes;
  QStringList questions, errors, messages;
  QStringList saveQuestions;
  QMessageBox::StandardButton saveAnswer = QMessageBox::No;
  std::string printTarget;
};

// ---------------------------------------------------------------------------
// Actions, menus and tool bar

TEST_F(Window, EveryActionsCaptionShortcutHintAndPlace) {
  Make();
  struct Row {
    const char* name;
    const char* caption;
    const char* key;
    const char* tip;     // tool tip
    const char* status;  // long hint in the status line
  };
  const Row rows[] = {
      {"actOpen", "&Open...", "", "Open an existing file to convert", "Open an existing file to convert"},
      {"actSave", "&Save", "", "Save current file", "Save current file"},
      {"actSaveAs", "Save &As...", "", "Save current file under a new name", "Save current file under a new name"},
      {"actPrint", "&Print", "", "Print current file", "Print current file"},
      {"actPrintSetup", "P&rint Setup...", "", "Change printer setup", "Change printer setup"},
      {"actExit", "E&xit", "", "Exit this application", "Exit this application"},
      {"EditUndo1", "&Undo", "Ctrl+Z", "Undo", "Reverts the last action"},
      {"EditCut1", "Cu&t", "Ctrl+X", "Cut", "Cuts the selection and puts it on the Clipboard"},
      {"EditCopy1", "&Copy", "Ctrl+C", "Copy", "Copies the selection and puts it on the Clipboard"},
      {"EditPaste1", "&Paste", "Ctrl+V", "Paste", "Inserts Clipboard contents"},
      {"EditSelectAll1", "Select &All", "Ctrl+A", "Select All", "Selects the entire document"},
      {"SearchFind1", "&Find...", "Ctrl+F", "Find", "Finds the specified text"},
      {"SearchFindFirst1", "F&ind First", "", "Find First", "Finds the first occurance of specified text"},
      {"SearchFindNext1", "Find &Next", "F3", "Find Next", "Repeats the last find"},
      {"SearchReplace1", "&Replace", "", "Replace", "Replaces specific text with different text"},
      {"actHelp", "&Help", "", "Display the help contents screen", "Display the help contents screen"},
      {"actAbout", "&About...", "", "Show program information", "Show program information"},
      {"btnSave", "&Save", "", "Save current file", "Save current file"},
      {"btnSaveAs", "Save &As...", "", "Save current file under a new name", "Save current file under a new name"},
      {"mnuOverwrite", "Overwrite PAS file", "", "", ""},
      {"mnuImplicit", "I&mplicit Import Unit", "", "", ""},
      {"mnuExplicit", "E&xplicit Import Unit", "", "", ""},
  };
  for (const Row& r : rows) {
    auto* a = form->findChild<QAction*>(r.name);
    ASSERT_NE(a, nullptr) << r.name;
    EXPECT_EQ(a->text(), r.caption) << r.name;
    EXPECT_EQ(a->shortcut(), QKeySequence(r.key)) << r.name;
    if (*r.tip) {
      EXPECT_EQ(a->toolTip(), r.tip) << r.name;
    }
    EXPECT_EQ(a->statusTip(), r.status) << r.name;
  }

  // Menus in order, "-" a separator.
  auto names = [](const QList<QAction*>& actions) {
    QStringList n;
    for (QAction* a : actions) n << (a->isSeparator() ? QString("-") : a->objectName());
    return n;
  };
  QStringList menus;
  for (QAction* top : form->menuBar()->actions()) menus << top->text() + ": " + names(top->menu()->actions()).join(" ");
  EXPECT_EQ(menus, (QStringList{"&File: actOpen actSave actSaveAs - actPrint actPrintSetup - actExit",
                                "&Edit: EditUndo1 - EditCut1 EditCopy1 EditPaste1 - EditSelectAll1",
                                "Search: SearchFind1 SearchFindFirst1 SearchFindNext1 - SearchReplace1",
                                "Options: mnuOverwrite - mnuImplicit mnuExplicit", "&Help: actHelp - actAbout"}));
  EXPECT_EQ(names(form->ToolBar1->actions()).join(" "),
            "actOpen btnSave btnSaveAs - actPrint actPrintSetup - actExit - EditCut1 EditCopy1 EditPaste1 EditUndo1 - "
            "SearchFind1 SearchReplace1 - actHelp actAbout");

  EXPECT_EQ(form->windowTitle(), "GUI Lumbrik Utility");
  EXPECT_EQ(form->PageControl1->tabText(0), "C Header");
  EXPECT_TRUE(form->Memo1->isReadOnly());
  EXPECT_FALSE(form->MemoC->isReadOnly());
  EXPECT_FALSE(form->MemoPas->isReadOnly());
}

// Every tool button shows an icon of its own, theme or not; the buttons and
// menu items of one command share it.
TEST_F(Window, EveryToolButtonHasItsOwnIcon) {
  Make();
  auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
  std::vector<QAction*> buttons;
  for (QAction* a : form->ToolBar1->actions())
    if (!a->isSeparator()) buttons.push_back(a);
  ASSERT_EQ(buttons.size(), 14u);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::string name = buttons[i]->objectName().toStdString();
    ASSERT_FALSE(buttons[i]->icon().isNull()) << name;
    const QImage normal = image(buttons[i]->icon());
    EXPECT_FALSE(normal.isNull()) << name;
    for (std::size_t k = 0; k < i; ++k)
      EXPECT_NE(normal, image(buttons[k]->icon())) << name << " same as " << buttons[k]->objectName().toStdString();
  }
  EXPECT_EQ(image(form->btnSave->icon()), image(form->actSave->icon()));
  EXPECT_EQ(image(form->btnSaveAs->icon()), image(form->actSaveAs->icon()));
  // The Save buttons start disabled: their icons show grey.
  const QImage grey = form->btnSave->icon().pixmap(16, 16, QIcon::Disabled).toImage();
  EXPECT_NE(grey, form->btnSave->icon().pixmap(16, 16).toImage());
  EXPECT_TRUE(grey.isGrayscale());
}

// The long hint of the action under the mouse shows in the status line.
TEST_F(Window, HintsShowInTheStatusLine) {
  Make();
  ShowActive();
  QWidget* button = form->ToolBar1->widgetForAction(form->EditCut1);
  ASSERT_NE(button, nullptr);
  QTest::mouseMove(button);
  EXPECT_TRUE(WaitUntil(
      [&] { return form->StatusLine->currentMessage() == "Cuts the selection and puts it on the Clipboard"; }));
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(Window, DefaultsWhenTheSettingsFileIsAbsent) {
  Make();
  EXPECT_EQ(form->pos(), QPoint(101, 186));
  EXPECT_EQ(form->size(), QSize(929, 569));
  EXPECT_TRUE(form->mnuImplicit->isChecked());
  EXPECT_FALSE(form->mnuExplicit->isChecked());
  EXPECT_TRUE(form->mnuOverwrite->isChecked());
  EXPECT_FALSE(form->ExplicitStyle());
  EXPECT_EQ(form->OpenDialogPath, QCoreApplication::applicationDirPath() + "/");
}

TEST_F(Window, SettingsRoundTripThroughTheWindow) {
  WriteBytes(dir / "GUILumbrik.ini",
             "[Options]\r\nBounds.Left=50\r\nBounds.Top=60\r\nBounds.Width=700\r\nBounds.Height=500\r\n"
             "OpenDialog.path=/inc/\r\nImplicit=1\r\nOverwrite=0\r\n");
  Make();
  EXPECT_EQ(form->pos(), QPoint(50, 60));
  EXPECT_EQ(form->size(), QSize(700, 500));
  EXPECT_EQ(form->OpenDialogPath, "/inc/");
  EXPECT_TRUE(form->mnuImplicit->isChecked());
  EXPECT_FALSE(form->mnuOverwrite->isChecked());
  // Clicking the Overwrite item changes nothing; Explicit takes over from Implicit.
  form->mnuOverwrite->trigger();
  EXPECT_FALSE(form->mnuOverwrite->isChecked());
  form->mnuExplicit->trigger();
  EXPECT_FALSE(form->mnuImplicit->isChecked());
  EXPECT_TRUE(form->mnuExplicit->isChecked());
  form->mnuExplicit->trigger();
  EXPECT_TRUE(form->mnuExplicit->isChecked());
  form->show();
  form->move(70, 80);
  form->resize(640, 480);
  form->close();
  EXPECT_EQ(IniLines(dir / "GUILumbrik.ini"),
            (std::vector<std::string>{"[Options]", "Bounds.Left=70", "Bounds.Top=80", "Bounds.Width=640",
                                      "Bounds.Height=480", "OpenDialog.path=/inc/", "Implicit=0", "Overwrite=0"}));
}

TEST_F(Window, UnusableBoundsAreIgnored) {
  const int screenWidth = QGuiApplication::primaryScreen()->size().width();
  for (const std::string& bounds :
       {std::string("Bounds.Left=10\nBounds.Top=10\nBounds.Width=0\nBounds.Height=300\n"),
        "Bounds.Left=" + std::to_string(screenWidth) + "\nBounds.Top=10\nBounds.Width=300\nBounds.Height=300\n"}) {
    WriteBytes(dir / "GUILumbrik.ini", "[Options]\n" + bounds);
    Make();
    EXPECT_EQ(form->pos(), QPoint(101, 186)) << bounds;
    EXPECT_EQ(form->size(), QSize(929, 569)) << bounds;
    form.reset();
  }
}

// Bounds larger than the screen, or reaching out of it, are fitted to the
// screen's free area; what is written back are the window's real bounds.
TEST_F(Window, HugeOrOffScreenBoundsAreFittedToTheScreen) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  for (const std::string& bounds :
       {std::string("Bounds.Left=0\nBounds.Top=0\nBounds.Width=2147483647\nBounds.Height=2147483647\n"),
        std::string("Bounds.Left=20\nBounds.Top=20\nBounds.Width=5000\nBounds.Height=4000\n"),
        "Bounds.Left=" + std::to_string(free.right() - 50) +
            "\nBounds.Top=10\nBounds.Width=300\nBounds.Height=200\n"}) {
    WriteBytes(dir / "GUILumbrik.ini", "[Options]\n" + bounds);
    Make();
    EXPECT_TRUE(free.contains(form->geometry())) << bounds;
    form->show();
    const QRect shown = form->geometry();
    form->close();
    const auto lines = IniLines(dir / "GUILumbrik.ini");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
              (std::vector<std::string>{
                  "Bounds.Left=" + std::to_string(form->x()), "Bounds.Top=" + std::to_string(form->y()),
                  "Bounds.Width=" + std::to_string(shown.width()), "Bounds.Height=" + std::to_string(shown.height())}))
        << bounds;
    EXPECT_LE(shown.width(), free.width());
    form.reset();
  }
  // A window never shown writes no bounds.
  WriteBytes(dir / "GUILumbrik.ini", "[Options]\nBounds.Left=5\nBounds.Top=6\nBounds.Width=7000\nBounds.Height=300\n");
  Make();
  form->close();
  const auto stored = IniLines(dir / "GUILumbrik.ini");
  ASSERT_GE(stored.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 5),
            (std::vector<std::string>{"[Options]", "Bounds.Left=5", "Bounds.Top=6", "Bounds.Width=7000",
                                      "Bounds.Height=300"}));
}

TEST_F(Window, ClosingWhileMaximisedKeepsTheLastNormalBounds) {
  WriteBytes(dir / "GUILumbrik.ini", "[Options]\nBounds.Left=20\nBounds.Top=30\nBounds.Width=400\nBounds.Height=300\n");
  Make();
  form->showMaximized();
  ASSERT_TRUE(WaitUntil([&] { return form->isMaximized(); }));
  form->close();
  const auto lines = IniLines(dir / "GUILumbrik.ini");
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"[Options]", "Bounds.Left=20", "Bounds.Top=30", "Bounds.Width=400",
                                      "Bounds.Height=300"}));
  EXPECT_EQ(lines.size(), 8u);
}

TEST_F(Window, ImplicitStoredAsZeroStartsWithNeitherCheckedAndConvertsExplicitly) {
  WriteBytes(dir / "GUILumbrik.ini", "[Options]\nImplicit=0\n");
  WriteBytes(dir / "api.h", "int f(int a);\n");
  Make();
  EXPECT_FALSE(form->mnuImplicit->isChecked());
  EXPECT_FALSE(form->mnuExplicit->isChecked());
  EXPECT_TRUE(form->ExplicitStyle());
  chosen = {Q(dir / "api.h")};
  form->actOpen->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_NE(ReadBytes(dir / "API.PAS").find("procedure LoadDLL;"), std::string::npos);
  form->close();
  const auto lines = IniLines(dir / "GUILumbrik.ini");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Implicit=0"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Implicit=1"), 0);
}

// ---------------------------------------------------------------------------
// Open

TEST_F(Window, OpenConvertsThreeHeadersAndShowsTheFirst) {
  for (const char* name : {"one.h", "two.h", "three.h"})
    WriteBytes(dir / name, std::string("int ") + name[0] + "(int a);\n");
  WriteBytes(dir / "GUILumbrik.ini", "[Options]\nOpenDialog.path=" + dir.Path() + "\n");
  Make();
  chosen = {Q(dir / "one.h"), Q(dir / "two.h"), Q(dir / "three.h")};
  form->actOpen->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(startFolders, QStringList{Q(dir.Path())});
  EXPECT_EQ(Items(), (QStringList{"one.h", "two.h", "three.h"}));
  EXPECT_EQ(TMainForm::ItemFile(form->ListView1->item(2)), Q(dir / "three.h"));
  EXPECT_EQ(form->MemoC->text(), "int o(int a);");
  EXPECT_EQ(form->MemoPas->text().toStdString() + "\r\n", ReadBytes(dir / "ONE.PAS"));
  EXPECT_TRUE(form->Memo1->text().isEmpty());
  EXPECT_TRUE(questions.isEmpty());

  // Selecting another item shows its header and unit.
  form->ListView1->setCurrentRow(2);
  EXPECT_EQ(form->MemoC->text(), "int t(int a);");
  EXPECT_TRUE(form->MemoPas->text().startsWith("unit THREE;\r\n"));
}

TEST_F(Window, ResultsOneAndTwoGiveMessageLinesThatAccumulate) {
  WriteBytes(dir / "kept.h", "int f(int a);\n");
  WriteBytes(dir / "kept.pas", "hand-made\r\n");
  WriteBytes(dir / "lone.pas", "no header\r\n");
  Make();
  answer = OverwriteAnswer::No;
  chosen = {Q(dir / "kept.h"), Q(dir / "lone.pas")};
  form->actOpen->trigger();
  chosen = {Q(dir / "lone.pas")};
  form->actOpen->trigger();
  EXPECT_EQ(form->Memo1->text(),
            Q("Error: output file for " + dir / "kept.h" + " already exists!\n" + "Error: could not open " +
              dir / "lone.pas" + " header file!\n" + "Error: could not open " + dir / "lone.pas" + " header file!"));
  EXPECT_EQ(questions, QStringList{Q("Overwrite PAS file?: Do you wish to overwrite the existing PAS file? (" +
                                     dir / "kept.pas" + ")")});
  EXPECT_EQ(Items(), QStringList{"lone.pas"});
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(ReadBytes(dir / "kept.pas"), "hand-made\r\n");
  EXPECT_EQ(form->MemoC->text(), "no header");
}

// The overwrite question keeps its text and caption and names the unit it
// is about, so that each question of a batch is clear.
TEST_F(Window, TheOverwriteQuestionNamesTheUnit) {
  for (const char* name : {"a.h", "b.h"}) WriteBytes(dir / name, "int f(int a);\n");
  WriteBytes(dir / "A.PAS", "unit A;\r\n");
  WriteBytes(dir / "b.pas", "unit B;\r\n");
  TMainForm window(Q(dir / "GUILumbrik.ini"));
  window.ChooseHeaders = [&](const QString&) { return QStringList{Q(dir / "a.h"), Q(dir / "b.h")}; };
  window.ShowError = [this](const QString& m) { errors.push_back(m); };
  QStringList shown;
  int polls = 0;
  std::function<void()> answerNo = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (++polls < 200) QTimer::singleShot(10, answerNo);
      return;
    }
    shown << box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
    box->button(QMessageBox::No)->click();
    if (shown.size() < 2) QTimer::singleShot(10, answerNo);
  };
  QTimer::singleShot(0, answerNo);
  window.actOpen->trigger();
  const QString question = "Overwrite PAS file?|Do you wish to overwrite the existing PAS file?|";
  EXPECT_EQ(shown.join("\n").toStdString(),
            (question + Q(dir / "A.PAS") + "\n" + question + Q(dir / "b.pas")).toStdString());
  EXPECT_EQ(ReadBytes(dir / "b.pas"), "unit B;\r\n");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// After several Opens the newest message line is in view.
TEST_F(Window, TheMessagePaneShowsItsNewestLine) {
  Make();
  ShowActive();
  TLumbMemo* pane = form->Memo1;
  chosen = {Q(dir / "none.h")};
  for (int open = 0; open < 12; ++open) form->actOpen->trigger();
  ASSERT_EQ(pane->lines(), 12);
  ASSERT_LT(pane->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN), 12) << "the pane shows all lines at once";
  const long first = pane->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
  const long shown = pane->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
  EXPECT_GE(11, first);
  EXPECT_LT(11, first + shown);
}

TEST_F(Window, AnEngineExceptionEndsTheBatchWithOneMessageBox) {
  for (const char* name : {"a.h", "b.h", "c.h"}) WriteBytes(dir / name, "int f(int a);\n");
  std::filesystem::create_directory(dir / "B.~PA");  // in the way of b.h's working file
  Make();
  form->show();
  form->MemoC->setText("before");
  form->MemoPas->setText("before too");
  chosen = {Q(dir / "a.h"), Q(dir / "b.h"), Q(dir / "c.h")};
  form->actOpen->trigger();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.front().contains(Q(dir / "B.~PA"))) << errors.front().toStdString();
  EXPECT_EQ(Items(), QStringList{"a.h"});
  EXPECT_EQ(form->MemoC->text(), "before");
  EXPECT_EQ(form->MemoPas->text(), "before too");
  EXPECT_FALSE(Exists(dir / "C.PAS"));
  EXPECT_TRUE(form->isVisible());
}

TEST_F(Window, CancellingEmptiesTheListAndLeavesThePanes) {
  WriteBytes(dir / "a.h", "int f(int a);\n");
  Make();
  chosen = {Q(dir / "a.h")};
  form->actOpen->trigger();
  ASSERT_EQ(Items(), QStringList{"a.h"});
  form->Memo1->AddLine("a line");
  const QString c = form->MemoC->text(), pas = form->MemoPas->text();
  chosen.clear();
  form->actOpen->trigger();
  EXPECT_TRUE(Items().isEmpty());
  EXPECT_EQ(form->MemoC->text(), c);
  EXPECT_EQ(form->MemoPas->text(), pas);
  EXPECT_EQ(form->Memo1->text(), "a line");
  EXPECT_TRUE(errors.isEmpty());
}

// ---------------------------------------------------------------------------
// Save

TEST_F(Window, SaveOnlyWithTheFocusInThePascalPane) {
  WriteBytes(dir / "api.h", "int f(int a);\n");
  Make();
  ShowActive();
  chosen = {Q(dir / "api.h")};
  form->actOpen->trigger();
  const std::string converted = ReadBytes(dir / "API.PAS");
  form->MemoPas->setText("unit API;\r\nedited\r\n\r\nend.");

  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  EXPECT_FALSE(form->btnSave->isEnabled());
  EXPECT_FALSE(form->btnSaveAs->isEnabled());
  EXPECT_TRUE(form->actSave->isEnabled());
  form->actSave->trigger();
  saveName = Q(dir / "other");
  form->actSaveAs->trigger();
  EXPECT_EQ(ReadBytes(dir / "API.PAS"), converted);
  EXPECT_FALSE(Exists(dir / "other.pas"));

  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  EXPECT_TRUE(form->btnSave->isEnabled());
  EXPECT_TRUE(form->btnSaveAs->isEnabled());
  form->btnSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "API.PAS"), "unit API;\r\nedited\r\n\r\nend.\r\n");
  form->actSaveAs->trigger();  // a name without extension gets ".pas"
  EXPECT_EQ(ReadBytes(dir / "other.pas"), "unit API;\r\nedited\r\n\r\nend.\r\n");

  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Save writes the Pascal pane to the file it was loaded from. A list item
// whose files cannot be loaded leaves the panes, and the list goes back to
// the item they show; a unit is never written over another file.
TEST_F(Window, SaveWritesThePaneToItsOwnFileWhateverTheListShows) {
  WriteBytes(dir / "aaa.h", "int a(int x);\n");
  WriteBytes(dir / "secret.h", "int s(int x);\n");
  Make();
  ShowActive();
  EXPECT_FALSE(form->actSave->isEnabled()) << "nothing to save yet";
  chosen = {Q(dir / "aaa.h"), Q(dir / "secret.h")};
  form->actOpen->trigger();
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(form->actSave->isEnabled());
  std::filesystem::remove(dir / "SECRET.PAS");  // its unit cannot be loaded now

  form->ListView1->setCurrentRow(1);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors.front(), Q("Cannot open file \"" + dir / "SECRET.PAS" + "\". No such file or directory"));
  EXPECT_TRUE(form->MemoC->text().startsWith("int a"));
  ASSERT_EQ(form->ListView1->selectedItems().size(), 1);
  EXPECT_EQ(form->ListView1->selectedItems().front()->text(), "aaa.h");

  form->MemoPas->setText("unit AAA; edited");
  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  form->actSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "AAA.PAS"), "unit AAA; edited\r\n");
  EXPECT_FALSE(Exists(dir / "SECRET.PAS"));

  // With the list emptied by a cancelled Open, the pane still knows its file.
  chosen.clear();
  form->actOpen->trigger();
  ASSERT_EQ(form->ListView1->count(), 0);
  form->MemoPas->setText("unit AAA; again");
  form->actSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "AAA.PAS"), "unit AAA; again\r\n");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"AAA.PAS", "aaa.h", "secret.h"}));
}

// Edits in the Pascal pane are not thrown away without a question: before
// another item is shown, before Open and before the window closes.
TEST_F(Window, UnsavedEditsAreAskedAboutFirst) {
  WriteBytes(dir / "a.h", "int a(int x);\n");
  WriteBytes(dir / "b.h", "int b(int x);\n");
  Make();
  ShowActive();
  chosen = {Q(dir / "a.h"), Q(dir / "b.h")};
  form->actOpen->trigger();
  const std::string unitA = ReadBytes(dir / "A.PAS");
  EXPECT_TRUE(saveQuestions.isEmpty()) << "nothing edited yet";

  // Cancel keeps the pane and the item shown.
  form->MemoPas->setText("edited A");
  saveAnswer = QMessageBox::Cancel;
  form->ListView1->setCurrentRow(1);
  EXPECT_EQ(saveQuestions, QStringList{"Save changes to A.PAS?"});
  EXPECT_EQ(form->MemoPas->text(), "edited A");
  EXPECT_EQ(form->ListView1->currentRow(), 0);
  EXPECT_EQ(form->ListView1->selectedItems().front()->text(), "a.h");
  QCoreApplication::processEvents();  // the next choice is a new key or click

  // No drops the edits.
  saveAnswer = QMessageBox::No;
  form->ListView1->setCurrentRow(1);
  EXPECT_TRUE(form->MemoPas->text().startsWith("unit B;"));
  EXPECT_EQ(ReadBytes(dir / "A.PAS"), unitA);

  // Yes saves them to the pane's file before Open goes on.
  form->MemoPas->setText("edited B");
  saveAnswer = QMessageBox::Yes;
  chosen = {Q(dir / "a.h")};
  answer = OverwriteAnswer::No;
  form->actOpen->trigger();
  EXPECT_EQ(ReadBytes(dir / "B.PAS"), "edited B\r\n");
  EXPECT_EQ(Items(), QStringList{"a.h"});
  EXPECT_EQ(saveQuestions.size(), 3);

  // Cancel stops Open before the list is touched, and closing the window.
  form->MemoPas->setText("edited A again");
  saveAnswer = QMessageBox::Cancel;
  form->actOpen->trigger();
  EXPECT_EQ(Items(), QStringList{"a.h"});
  EXPECT_EQ(startFolders.size(), 2) << "the dialog was shown";
  form->actExit->trigger();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(Exists(dir / "GUILumbrik.ini")) << "a cancelled close writes no settings";
  saveAnswer = QMessageBox::Yes;
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ReadBytes(dir / "A.PAS"), "edited A again\r\n");
  EXPECT_EQ(saveQuestions.size(), 6);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Moving in the list by key or click with unsaved edits asks once; Cancel
// keeps the edits, and the list keeps showing the item whose files the
// panes hold, whichever way it was moved.
TEST_F(Window, CancellingTheQuestionOfTheListKeepsTheEditsAndTheItemAndAsksOnce) {
  for (const char* name : {"a.h", "b.h", "c.h", "d.h"})
    WriteBytes(dir / name, std::string("int ") + name[0] + "(int x);\n");
  Make();
  ShowActive();
  chosen = {Q(dir / "a.h"), Q(dir / "b.h"), Q(dir / "c.h"), Q(dir / "d.h")};
  form->actOpen->trigger();
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  // From b.h, so that every key has somewhere to go.
  form->ListView1->setCurrentRow(1);
  ASSERT_TRUE(form->MemoC->text().startsWith("int b"));

  struct Move {
    const char* what;
    std::function<void()> move;
  };
  const auto key = [this](Qt::Key k) { return [this, k] { QTest::keyClick(form->ListView1, k); }; };
  const Move moves[] = {
      {"Down", key(Qt::Key_Down)},
      {"Up", key(Qt::Key_Up)},
      {"Home", key(Qt::Key_Home)},
      {"End", key(Qt::Key_End)},
      {"PageDown", key(Qt::Key_PageDown)},
      {"PageUp", key(Qt::Key_PageUp)},
      {"click on d.h",
       [this] {
         const QRect at = form->ListView1->visualItemRect(form->ListView1->item(3));
         QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, {}, at.center());
       }},
  };
  for (const Move& m : moves) {
    form->MemoPas->setText("edited B");
    form->ListView1->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->ListView1->hasFocus(); }));
    saveQuestions.clear();
    saveAnswer = QMessageBox::Cancel;
    m.move();
    QCoreApplication::processEvents();
    EXPECT_EQ(saveQuestions.join("|").toStdString(), "Save changes to B.PAS?") << m.what;
    EXPECT_EQ(form->MemoPas->text(), "edited B") << m.what;
    EXPECT_TRUE(form->MemoPas->isModified()) << m.what;
    EXPECT_TRUE(form->MemoC->text().startsWith("int b")) << m.what;
    EXPECT_EQ(form->ListView1->currentRow(), 1) << m.what;
    ASSERT_EQ(form->ListView1->selectedItems().size(), 1) << m.what;
    EXPECT_EQ(form->ListView1->selectedItems().front()->text(), "b.h") << m.what;
  }

  // No drops the edits and moves on, asking once.
  saveQuestions.clear();
  saveAnswer = QMessageBox::No;
  QTest::keyClick(form->ListView1, Qt::Key_Down);
  QCoreApplication::processEvents();
  EXPECT_EQ(saveQuestions.join("|").toStdString(), "Save changes to B.PAS?");
  EXPECT_TRUE(form->MemoC->text().startsWith("int c"));
  EXPECT_TRUE(form->MemoPas->text().startsWith("unit C;"));
  EXPECT_EQ(form->ListView1->currentRow(), 2);
  EXPECT_EQ(ReadBytes(dir / "B.PAS").substr(0, 7), "unit B;");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

  // An item whose files cannot be loaded says so once, and the list goes
  // back to the item shown.
  std::filesystem::remove(dir / "D.PAS");
  QTest::keyClick(form->ListView1, Qt::Key_End);
  QCoreApplication::processEvents();
  EXPECT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
  EXPECT_EQ(form->ListView1->currentRow(), 2);
  EXPECT_TRUE(form->MemoPas->text().startsWith("unit C;"));
}

// Reading through FailingReads: while readCallsToPass is not negative, that
// many calls of open, fstat and read succeed and the next fails (EIO).
int readCallsToPass = -1;
bool ReadCallFails() {
  if (readCallsToPass < 0 || readCallsToPass-- > 0) return false;
  errno = EIO;
  return true;
}
FileSysCalls FailingReads() {
  FileSysCalls calls = SystemFileSysCalls();
  calls.open = [](const char* path, int flags, mode_t mode) {
    return ReadCallFails() ? -1 : SystemFileSysCalls().open(path, flags, mode);
  };
  calls.fstat = [](int fd, struct stat* st) { return ReadCallFails() ? -1 : SystemFileSysCalls().fstat(fd, st); };
  calls.read = [](int fd, void* buffer, size_t count) -> ssize_t {
    return ReadCallFails() ? -1 : SystemFileSysCalls().read(fd, buffer, count);
  };
  return calls;
}

// What a pane shows and holds: its text, file, form and modified flag.
struct PaneState {
  std::string text;
  std::string file;
  FileForm form;
  bool modified;
  bool operator==(const PaneState&) const = default;
};
PaneState StateOf(const TLumbMemo* pane) {
  return {pane->Utf8Text(), pane->FileName(), pane->Form(), pane->isModified()};
}

// Selecting an item whose files fail to load at any step (a system call of
// the reading, the decoding, the memory while reading, decoding or filling
// the pane) leaves both panes as they were, with their undo history, and
// says which file and why in words; the list goes back to the item shown.
TEST_F(Window, ALoadThatFailsAtAnyStepLeavesBothPanesAsTheyWere) {
  WriteBytes(dir / "a.h", "int a(int x);\n");
  WriteBytes(dir / "b.h", "int b(int x);\n");
  Make();
  ShowActive();
  chosen = {Q(dir / "a.h"), Q(dir / "b.h")};
  form->actOpen->trigger();
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  // Both panes edited; the unit's edits are let go when asked.
  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  Type("c");
  ASSERT_NO_FATAL_FAILURE(FocusPascalPane());
  Type("p");
  saveAnswer = QMessageBox::No;
  const PaneState c = StateOf(form->MemoC), pas = StateOf(form->MemoPas);
  ASSERT_EQ(c.text, "cint a(int x);");
  ASSERT_TRUE(pas.modified);

  const std::string header = dir / "b.h", unit = dir / "B.PAS";
  // Returns the error of selecting b.h, checking that nothing changed.
  auto selectB = [&](const std::string& what) {
    errors.clear();
    form->ListView1->setCurrentRow(1);
    QCoreApplication::processEvents();
    if (errors.isEmpty()) return false;
    EXPECT_EQ(errors.size(), 1) << what;
    EXPECT_EQ(StateOf(form->MemoC), c) << what;
    EXPECT_EQ(StateOf(form->MemoPas), pas) << what;
    EXPECT_EQ(form->ListView1->currentRow(), 0) << what;
    EXPECT_TRUE(errors.front().contains(Q(header)) || errors.front().contains(Q(unit)))
        << what << ": " << errors.front().toStdString();
    // The undo history is the pane's own still.
    form->MemoC->undo();
    EXPECT_EQ(form->MemoC->text(), "int a(int x);") << what;
    form->MemoC->redo();
    EXPECT_EQ(StateOf(form->MemoC), c) << what;
    return true;
  };

  // Each system call of the reading fails in turn.
  const FileSysCalls failing = FailingReads();
  int failures = 0;
  for (int n = 0;; ++n) {
    readCallsToPass = n;
    fileSysCalls = failing;
    const std::string what = "system call " + std::to_string(n + 1);
    const bool failed = selectB(what);
    fileSysCalls = SystemFileSysCalls();
    if (!failed) break;
    ++failures;
    EXPECT_TRUE(errors.front().startsWith("Cannot open file \"") && errors.front().endsWith("Input/output error"))
        << what << ": " << errors.front().toStdString();
    ASSERT_LT(n, 50);
  }
  EXPECT_GE(failures, 6) << "open, fstat and read of both files";
  // That last load went through: back to a.h's files as they were.
  ASSERT_TRUE(form->MemoC->text().startsWith("int b"));
  form->ListView1->setCurrentRow(0);
  QCoreApplication::processEvents();
  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  Type("c");
  ASSERT_NO_FATAL_FAILURE(FocusPascalPane());
  Type("p");
  ASSERT_EQ(StateOf(form->MemoC), c);
  ASSERT_EQ(StateOf(form->MemoPas).text, pas.text);

  // A unit that is no text.
  WriteBytes(unit, std::string("unit B;\0\r\n", 10));
  ASSERT_TRUE(selectB("a NUL byte"));
  EXPECT_TRUE(errors.front().contains("NUL")) << errors.front().toStdString();
  WriteBytes(unit, "unit B;\r\n");

  // The memory runs out at each large allocation in turn: a few megabytes
  // of header and unit.
  std::string big;
  while (big.size() < 3 * BigAllocation) big += "int b(int x); /* caf\xC3\xA9 */\n";
  WriteBytes(header, big);
  WriteBytes(unit, big);
  failures = 0;
  for (int n = 0;; ++n) {
    const std::string what = "allocation " + std::to_string(n + 1);
    bigAllocationsToPass = n;
    const bool failed = selectB(what);
    bigAllocationsToPass = -1;
    if (!failed) break;
    ++failures;
    EXPECT_TRUE(errors.front().startsWith("Cannot open file \"") &&
                errors.front().endsWith(". The file is too large to open"))
        << what << ": " << errors.front().toStdString();
    ASSERT_LT(n, 50);
  }
  EXPECT_GE(failures, 6) << "reading, decoding and filling both panes";
  EXPECT_EQ(form->MemoC->Utf8Text(), big.substr(0, big.size() - 1));

  // File > Open loads the panes the same way.
  const PaneState bigC = StateOf(form->MemoC), bigPas = StateOf(form->MemoPas);
  WriteBytes(unit, std::string("unit B;\0\r\n", 10));
  chosen = {Q(header)};
  answer = OverwriteAnswer::No;
  errors.clear();
  form->actOpen->trigger();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.front().contains(Q(unit))) << errors.front().toStdString();
  EXPECT_EQ(StateOf(form->MemoC), bigC);
  EXPECT_EQ(StateOf(form->MemoPas), bigPas);
}

// Open shows a wait cursor while it converts, but not over the overwrite
// question, and none after it.
TEST_F(Window, OpenShowsAWaitCursorWhileItWorks) {
  WriteBytes(dir / "a.h", "int a(int x);\n");
  WriteBytes(dir / "A.PAS", "old\r\n");
  Make();
  auto shape = [] { return QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1; };
  int atQuestion = -2, whileConverting = -2;
  form->AskOverwrite = [&](const QString&, const QString&, const QString&) {
    atQuestion = shape();
    return OverwriteAnswer::Yes;
  };
  form->Engine().Clock = [&] {
    whileConverting = shape();
    return FixedClock();
  };
  chosen = {Q(dir / "a.h")};
  form->actOpen->trigger();
  EXPECT_EQ(atQuestion, -1);
  EXPECT_EQ(whileConverting, int(Qt::WaitCursor));
  EXPECT_EQ(shape(), -1);
}

// A file loaded into a pane and saved with no edit gives back its bytes:
// every kind of line end, blank lines at the end, a last line without a
// line end, a Ctrl-Z, single-byte text, a byte-order mark.
TEST(PaneTest, AnUneditedPaneSavesTheBytesItLoaded) {
  std::mt19937 random(29);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
  const char* words[] = {"end.", "unit A;", "  x := 1;", "", " ", "caf\xC3\xA9", "\xE2\x82\xAC", "{ \t }", "\x1A"};
  TLumbMemo pane;
  for (int i = 0; i < 400; ++i) {
    const bool latin1 = i % 5 == 0;
    std::string bytes = i % 7 == 0 ? "\xEF\xBB\xBF" : "";
    const int lines = pick(6);
    for (int l = 0; l < lines; ++l) {
      bytes += latin1 && pick(2) ? std::string("\xE9t\xE9") : words[pick(9)];
      if (l + 1 < lines || pick(3)) bytes += ends[pick(4)];
    }
    for (int blank = pick(4); blank > 0; --blank) bytes += ends[pick(4)];
    if (pick(6) == 0) bytes += "\x1A";
    pane.Load(PaneTextOf(bytes, "f.pas"), "f.pas");
    EXPECT_EQ(pane.FileBytes(), bytes) << ::testing::PrintToString(bytes);
    EXPECT_FALSE(pane.isModified());
  }
}

// A pane that was not loaded from a file ends its last line with CR LF, as
// the programs write lines; an emptied pane saves an empty file, whatever
// line end its file had.
TEST(PaneTest, ANewPaneEndsItsLinesAndAnEmptyPaneSavesNothing) {
  struct Case {
    const char* what;
    const char* loaded;  // nullptr: never loaded from a file
    bool clear;          // Select All, Delete
    const char* typed;   // "\n" is Return
    std::string saved;
  } cases[] = {
      {"typed into a new pane", nullptr, false, "unit A;\nend.", "unit A;\r\nend.\r\n"},
      {"a new pane ending in Return", nullptr, false, "end.\n", "end.\r\n\r\n"},
      {"an untouched new pane", nullptr, false, "", ""},
      {"emptied", "a\r\r\nb\r\r\nc\r\r\n", true, "", ""},
      {"emptied and typed into", "a\r\r\nb\r\r\nc\r\r\n", true, "x", "x\r\n"},
      {"a file of one line end", "\n", false, "", "\n"},
      {"a file of one line end, emptied", "\r\n", true, "", ""},
      {"a file without final line end, emptied and typed into", "a\nb", true, "c", "c"},
  };
  for (const Case& c : cases) {
    TLumbMemo pane;
    if (c.loaded) pane.Load(PaneTextOf(c.loaded, "f.pas"), "f.pas");
    if (c.clear) {
      pane.selectAll();
      QTest::keyClick(&pane, Qt::Key_Delete);
    }
    for (const char* t = c.typed; *t; ++t)
      if (*t == '\n')
        QTest::keyClick(&pane, Qt::Key_Return);
      else
        QTest::keyClicks(&pane, QString(QChar(*t)));
    EXPECT_EQ(pane.FileBytes(), c.saved) << c.what;
  }
}

// The reported sequence, Open then Save three times with no edit, keeps a
// unit's trailing blank lines; an edit changes its own line only, and a new
// line takes the line end the file uses most.
TEST_F(Window, SaveKeepsEveryLineThatWasNotEdited) {
  WriteBytes(dir / "api.h", "int f(int a);\n");
  const std::string unit = "unit API;\r\n{ lf }\nuses X;\r\r\n{ cr }\rbegin\r\nend.\r\n\r\n\r\n\r\n";
  WriteBytes(dir / "API.PAS", unit);
  Make();
  ShowActive();
  chosen = {Q(dir / "api.h")};
  answer = OverwriteAnswer::No;
  for (int cycle = 0; cycle < 3; ++cycle) {
    form->actOpen->trigger();
    form->MemoPas->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
    form->actSave->trigger();
    EXPECT_EQ(ReadBytes(dir / "API.PAS"), unit) << "cycle " << cycle;
  }

  // Typing at the end of "begin": a word, a new line, another word.
  form->MemoPas->setCursorPosition(5, 5);
  QTest::keyClicks(form->MemoPas, " x");
  QTest::keyClick(form->MemoPas, Qt::Key_Return);
  QTest::keyClicks(form->MemoPas, "y;");
  form->actSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "API.PAS"),
            "unit API;\r\n{ lf }\nuses X;\r\r\n{ cr }\rbegin x\r\ny;\r\nend.\r\n\r\n\r\n\r\n");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A unit that is not UTF-8 is saved with the same bytes it was read with.
TEST_F(Window, SaveKeepsBytesThatAreNotUtf8) {
  WriteBytes(dir / "api.h", "int f(int a);\n");
  WriteBytes(dir / "API.PAS", "{ caf\xe9 }\r\nend.\r\n");
  Make();
  ShowActive();
  chosen = {Q(dir / "api.h")};
  answer = OverwriteAnswer::No;
  form->actOpen->trigger();
  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  form->actSave->trigger();
  EXPECT_EQ(ReadBytes(dir / "API.PAS"), "{ caf\xe9 }\r\nend.\r\n");
}

// A chord with Alt or Ctrl that no command takes types nothing into a pane;
// the menus' letters and the commands' keys still answer while a pane has
// the focus, and AltGr, which types characters, is not Alt.
TEST_F(Window, ChordsThatNoCommandTakesTypeNothingAndCommandKeysStillWork) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(OpenUnit("unit API;\r\nend.\r\n"));
  TLumbMemo* pane = form->MemoPas;
  Key(Qt::Key_End, Qt::ControlModifier);
  struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  };
  const Chord chords[] = {
      {Qt::Key_S, Qt::AltModifier, "s"},  // the Search menu has no letter
      {Qt::Key_Z, Qt::AltModifier, "z"},
      {Qt::Key_N, Qt::AltModifier, "n"},
      {Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier, "Q"},
      {Qt::Key_1, Qt::AltModifier, "1"},
      {Qt::Key_K, Qt::ControlModifier, "\x0b"},
      {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, "g"},
  };
  for (const Chord& c : chords) {
    ASSERT_EQ(pane->standardCommands()->boundTo(c.key | static_cast<int>(c.modifiers)), nullptr);
    Key(c.key, c.modifiers, QString::fromLatin1(c.text));
    EXPECT_EQ(pane->text().toStdString(), "unit API;\r\nend.")
        << QKeySequence(c.key | c.modifiers).toString().toStdString();
  }
  EXPECT_FALSE(pane->isModified());
  EXPECT_EQ(QApplication::focusWidget(), pane);
  // Alt alone hands the keyboard to the menu bar, and Escape back.
  Key(Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), form->menuBar());
  Key(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), pane);

  // The menus with a letter open from the pane, and close again.
  for (QMenu* menu : {form->mnuFile, form->mnuEdit, form->mnuHelp}) {
    const QChar letter = menu->title().at(menu->title().indexOf('&') + 1);
    Key(static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::AltModifier, letter.toLower());
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == menu; })) << menu->title().toStdString();
    // Escape closes the menu, and another leaves the menu bar.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !QApplication::activePopupWidget(); })) << menu->title().toStdString();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return pane->hasFocus(); }))
        << menu->title().toStdString() << " " << QApplication::focusWidget()->metaObject()->className();
  }
  EXPECT_EQ(pane->text().toStdString(), "unit API;\r\nend.");

  // Ctrl+Z undoes what was typed.
  Type("x");
  EXPECT_EQ(pane->text().toStdString(), "unit API;\r\nend.x");
  Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
  EXPECT_EQ(pane->text().toStdString(), "unit API;\r\nend.");

  // Ctrl+F opens Find on the pane; F3 finds again.
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_F, Qt::ControlModifier, "\x06");
  ASSERT_TRUE(WaitUntil([&] { return form->FindDialog->isVisible(); }));
  form->FindDialog->FindEdit->setText("API");
  form->FindDialog->FindNextButton->click();
  form->FindDialog->close();
  form->activateWindow();
  pane->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return pane->hasFocus(); }));
  Key(Qt::Key_Home, Qt::ControlModifier);
  ASSERT_FALSE(pane->hasSelectedText());
  Key(Qt::Key_F3);
  EXPECT_EQ(pane->selectedText(), "API");
  EXPECT_EQ(SelectionStart(pane), 5);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  // AltGr types its character.
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_E, Qt::GroupSwitchModifier, QString::fromUtf8("\xE2\x82\xAC"));
  EXPECT_EQ(pane->text().toStdString(), "unit API;\r\nend.\xE2\x82\xAC");
}

// A unit's byte-order mark belongs to the file, not to its text: typing at
// the very start, or deleting there, leaves it first in the file and once.
TEST_F(Window, TheByteOrderMarkStaysFirstWhateverIsTypedAtTheStart) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::function<void()> keys;
    std::string saved;
  };
  const Case cases[] = {
      {"Ctrl+Home, a line typed",
       [] {
         Key(Qt::Key_Home, Qt::ControlModifier);
         Type("int z;");
         Key(Qt::Key_Return);
       },
       bom + "int z;\nint a;\nint b;\n"},
      {"Home on line 1, a word typed",
       [] {
         Key(Qt::Key_End);
         Key(Qt::Key_Home);
         Type("x");
       },
       bom + "xint a;\nint b;\n"},
      {"Ctrl+Home, Delete",
       [] {
         Key(Qt::Key_Home, Qt::ControlModifier);
         Key(Qt::Key_Delete);
       },
       bom + "nt a;\nint b;\n"},
      {"Ctrl+Home, Right, Backspace",
       [] {
         Key(Qt::Key_Home, Qt::ControlModifier);
         Key(Qt::Key_Right);
         Key(Qt::Key_Backspace);
         Key(Qt::Key_Backspace);
       },
       bom + "nt a;\nint b;\n"},
      {"Ctrl+Home, the first line selected and typed over",
       [] {
         Key(Qt::Key_Home, Qt::ControlModifier);
         Key(Qt::Key_End, Qt::ShiftModifier);
         Type("y");
       },
       bom + "y\nint b;\n"},
      {"the whole text deleted",
       [] {
         Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         Key(Qt::Key_Delete);
       },
       bom},
  };
  Make();
  ShowActive();
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(OpenUnit(bom + "int a;\nint b;\n"));
    c.keys();
    form->actSave->trigger();
    EXPECT_EQ(ReadBytes(dir / "API.PAS"), c.saved) << c.what;
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// What Save writes loads again as the text the pane showed, also when the
// text ends with a CR and the file's last line end is an LF, which would
// read back as one CR LF line end.
TEST_F(Window, SavedBytesLoadBackAsThePanesText) {
  struct Case {
    const char* unit;
    Qt::Key key;  // at the end of the text
    std::string saved;
  } cases[] = {
      {"a\rb\rc\n", Qt::Key_Return, "a\rb\rc\r\r"},          // new lines take CR
      {"a\rb\rc\n", Qt::Key_Backspace, "a\rb\r\r"},          // the last line emptied
      {"a\nb\nc\rd\n", Qt::Key_Backspace, "a\nb\nc\r\r\n"},  // new lines take LF
      {"a\r\nb\rc\n", Qt::Key_Backspace, "a\r\nb\r\r\n"},    // new lines take CR LF
      {"a\nb\rc\n", Qt::Key_Return, "a\nb\rc\n\n"},
  };
  Make();
  ShowActive();
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(OpenUnit(c.unit));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(c.key);
    const std::string shown = form->MemoPas->text().toStdString();
    form->actSave->trigger();
    const std::string saved = ReadBytes(dir / "API.PAS");
    EXPECT_EQ(saved, c.saved) << c.unit;
    EXPECT_EQ(PaneTextOf(saved, "API.PAS").utf8, shown) << c.unit;
    // Opened again, the pane shows as many lines.
    const int lines = form->MemoPas->lines();
    ASSERT_NO_FATAL_FAILURE(OpenUnit(saved));
    EXPECT_EQ(form->MemoPas->lines(), lines) << c.unit;
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A single-byte unit that gains a character it cannot hold is written as
// UTF-8 when the user agrees, by Save, Save As and the question before
// another command; otherwise nothing is written and the edit stays.
TEST_F(Window, ASingleByteUnitThatCannotHoldATypedCharacterIsSavedAsUtf8OnlyWhenAgreed) {
  const std::string latin1 = "{ caf\xE9 }\r\nend.\r\n";
  const std::string utf8 = "{ caf\xC3\xA9 }\r\nend.\xE2\x82\xAC\r\n";
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(OpenUnit(latin1));
  Key(Qt::Key_End, Qt::ControlModifier);
  Type(QString::fromUtf8("\xE2\x82\xAC"));
  const QString question = QApplication::applicationName() +
                           "|Line 2 holds a character that a single-byte (Latin-1) file cannot hold.\n\n"
                           "Save %1 as UTF-8 instead?";
  {
    BoxAnswerer boxes(QMessageBox::No);
    form->actSave->trigger();
    EXPECT_EQ(boxes.Shown.join("\n").toStdString(), question.arg("API.PAS").toStdString());
    EXPECT_EQ(ReadBytes(dir / "API.PAS"), latin1);
    EXPECT_TRUE(form->MemoPas->isModified());

    saveName = Q(dir / "other.pas");
    form->actSaveAs->trigger();
    EXPECT_EQ(boxes.Shown.size(), 2);
    EXPECT_EQ(boxes.Shown.value(1).toStdString(), question.arg("other.pas").toStdString());
    EXPECT_FALSE(Exists(dir / "other.pas"));

    boxes.Answer = QMessageBox::Yes;
    form->actSaveAs->trigger();
    EXPECT_EQ(ReadBytes(dir / "other.pas"), utf8);
    EXPECT_TRUE(form->MemoPas->isModified()) << "the pane's own file is not saved";
    form->actSave->trigger();
    EXPECT_EQ(boxes.Shown.size(), 4);
    EXPECT_EQ(ReadBytes(dir / "API.PAS"), utf8);
    EXPECT_FALSE(form->MemoPas->isModified());

    // The file is UTF-8 now: Save asks no more.
    ASSERT_NO_FATAL_FAILURE(FocusPascalPane());
    Type("!");
    form->actSave->trigger();
    EXPECT_EQ(boxes.Shown.size(), 4);
    EXPECT_EQ(ReadBytes(dir / "API.PAS"), "{ caf\xC3\xA9 }\r\nend.\xE2\x82\xAC!\r\n");
  }

  // Before Open: Yes to "Save changes", then No to UTF-8 keeps the edit and
  // stops Open; Yes writes UTF-8 and Open goes on.
  ASSERT_NO_FATAL_FAILURE(OpenUnit(latin1));
  Key(Qt::Key_End, Qt::ControlModifier);
  Type(QString::fromUtf8("\xE2\x82\xAC"));
  saveAnswer = QMessageBox::Yes;
  const qsizetype opened = startFolders.size();
  BoxAnswerer boxes(QMessageBox::No);
  form->actOpen->trigger();
  EXPECT_EQ(boxes.Shown.join("\n").toStdString(), question.arg("API.PAS").toStdString());
  EXPECT_EQ(ReadBytes(dir / "API.PAS"), latin1);
  EXPECT_EQ(startFolders.size(), opened) << "Open went on";
  EXPECT_TRUE(form->MemoPas->isModified());
  boxes.Answer = QMessageBox::Yes;
  form->actOpen->trigger();
  EXPECT_EQ(ReadBytes(dir / "API.PAS"), utf8);
  EXPECT_EQ(startFolders.size(), opened + 1);
  EXPECT_EQ(form->MemoPas->text().toStdString(), "{ caf\xC3\xA9 }\r\nend.\xE2\x82\xAC");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A text's lines as the pane splits them, each with its line end (CR LF, LF
// or a lone CR); the last has none and may be empty.
std::vector<std::string> LinesWithEnds(std::string_view text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    lines.back() += text[i];
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) lines.emplace_back();
  }
  return lines;
}

// Generated units put through random key presses at random places, the very
// start and end included, then saved: the file loads again as the text the
// pane showed (but for an empty line after a last line end, which the pane
// never shows); the lines the keys did not touch keep their bytes and line
// ends; no chord that no command takes typed anything; a byte-order mark
// stays first and alone; a new line break takes the file's line end.
TEST_F(Window, RandomKeysChangeOnlyWhatTheyTypeAndSaveWritesWhatThePaneShows) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(OpenUnit("unit API;\r\n"));
  TLumbMemo* pane = form->MemoPas;
  const std::string file = dir / "API.PAS";
  const std::string bom = "\xEF\xBB\xBF";
  const std::string euro = "\xE2\x82\xAC";

  // The chords that no command takes: no menu letter, no action's key, no
  // key the editor binds.
  struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  std::vector<Chord> chords;
  QString menuLetters;
  for (QAction* menu : form->menuBar()->actions())
    if (const qsizetype amp = menu->text().indexOf('&'); amp >= 0) menuLetters += menu->text().at(amp + 1).toUpper();
  std::vector<QKeySequence> taken;
  for (QAction* a : form->findChildren<QAction*>())
    if (!a->shortcut().isEmpty()) taken.push_back(a->shortcut());
  for (const char c : std::string("ABDGIJKMNOPQRSTUWZ0123456789")) {
    const auto key = static_cast<Qt::Key>(c);
    const QChar lower = QChar::fromLatin1(c).toLower();
    const std::pair<Qt::KeyboardModifiers, QString> forms[] = {
        {Qt::AltModifier, lower},
        {Qt::AltModifier | Qt::ShiftModifier, QChar::fromLatin1(c)},
        {Qt::ControlModifier, c >= 'A' ? QChar(c - 'A' + 1) : lower},
        {Qt::ControlModifier | Qt::ShiftModifier, c >= 'A' ? QChar(c - 'A' + 1) : lower},
    };
    for (const auto& [modifiers, text] : forms) {
      const int combined = key | static_cast<int>(modifiers);
      const bool menu = !(modifiers & Qt::ControlModifier) && menuLetters.contains(QChar::fromLatin1(c));
      if (menu || pane->standardCommands()->boundTo(combined) ||
          std::find(taken.begin(), taken.end(), QKeySequence(combined)) != taken.end())
        continue;
      chords.push_back({key, modifiers, text});
    }
  }
  ASSERT_GT(chords.size(), 60u);

  // Which lines of the loaded text each line of the pane still is (-1: a
  // line a key touched), kept up to date as the text changes; and the line
  // breaks the keys put in (not brought back by an undo) that are not the
  // file's line end, but for a CR LF where that would have joined a CR
  // before it or an LF after it.
  std::vector<int> origin;
  std::string typedBreaks;
  QObject::connect(
      pane, &QsciScintillaBase::SCN_MODIFIED, pane,
      [&](int position, int type, const char* text, int length, int linesAdded, int, int, int, int, int) {
        if (!(type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))) return;
        if ((type & QsciScintillaBase::SC_MOD_INSERTTEXT) && !(type & QsciScintillaBase::SC_PERFORMED_UNDO)) {
          const std::string_view inserted(text, static_cast<std::size_t>(length));
          const std::string_view eol = LineEndBytes(pane->Form().lineEnd);
          const auto charAt = [&](long at) { return pane->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, at); };
          // CR LF where the file's line end would have joined a CR before it or
          // an LF after it; a CR put back ahead of a lone CR that a deletion
          // brought next to an LF.
          const bool joinAvoided =
              (inserted == "\r\n" && ((eol == "\n" && position > 0 && charAt(position - 1) == '\r') ||
                                      (eol == "\r" && charAt(position + length) == '\n'))) ||
              (inserted == "\r" && charAt(position + 1) == '\r' && charAt(position + 2) == '\n');
          for (const std::string& l : LinesWithEnds(inserted))
            if (const std::size_t end = l.find_first_of("\r\n");
                end != std::string::npos && l.substr(end) != eol && !joinAvoided)
              typedBreaks += ::testing::PrintToString(l) + " ";
        }
        const auto line = static_cast<std::size_t>(
            pane->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<long>(position)));
        if (line >= origin.size()) return;  // while loading
        origin[line] = -1;
        if (linesAdded > 0)
          origin.insert(origin.begin() + static_cast<std::ptrdiff_t>(line) + 1, static_cast<std::size_t>(linesAdded),
                        -1);
        else if (linesAdded < 0)
          origin.erase(origin.begin() + static_cast<std::ptrdiff_t>(line) + 1,
                       origin.begin() + static_cast<std::ptrdiff_t>(line) + 1 - linesAdded);
      });

  std::mt19937 random(32);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
  const char* words[] = {"end.", "unit A;", "  x := 1;", "", " ", "caf\xC3\xA9", "\xE2\x82\xAC", "{ \x1A }"};
  const Qt::Key moves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
  const Qt::Key places[] = {Qt::Key_Home, Qt::Key_End};
  BoxAnswerer boxes(QMessageBox::Yes);
  int asked = 0, declined = 0, chordsPressed = 0, crBeforeLf = 0;
  for (int n = 0; n < 500; ++n) {
    // The unit: one line end mostly, others mixed in; single-byte text or a
    // byte-order mark; no last line end, blank lines or a Ctrl-Z at the end.
    const bool singleByte = pick(5) == 0;
    std::string bytes = !singleByte && pick(4) == 0 ? bom : "";
    const char* usual = ends[pick(4)];
    const int lines = pick(7);
    const int blanks = lines > 0 ? pick(3) : 0;
    for (int l = 0; l < lines + blanks; ++l) {
      if (l < lines) bytes += singleByte && pick(2) ? std::string("caf\xE9 { \xE9t\xE9 }") : words[pick(8)];
      // The last line end, more often than others, is not the usual one;
      // often an LF, which a CR before it would join.
      if (l + 1 < lines + blanks)
        bytes += pick(4) ? usual : ends[pick(4)];
      else if (pick(4))
        bytes += pick(2) ? usual : ends[pick(2) ? 0 : pick(4)];
    }
    if (pick(8) == 0) bytes += "\x1A";
    const std::string what = "case " + std::to_string(n) + ": " + ::testing::PrintToString(bytes);
    WriteBytes(file, bytes);
    const PaneText loaded = PaneTextOf(bytes, file);
    const bool latin1 = loaded.form.latin1;
    pane->Load(loaded, file);
    origin.resize(static_cast<std::size_t>(pane->lines()));
    for (std::size_t i = 0; i < origin.size(); ++i) origin[i] = static_cast<int>(i);
    typedBreaks.clear();

    for (int step = pick(30); step >= 0; --step) {
      switch (pick(12)) {
        case 0: Type(QString::fromLatin1(std::vector<const char*>{"x", "ab", " ", ";", "{}"}[pick(5)])); break;
        case 1: Type(pick(2) ? QString::fromUtf8("\xC3\xA9") : QString::fromUtf8(euro)); break;
        case 2: Key(Qt::Key_Return, Qt::NoModifier, "\r"); break;
        case 3:
          if (pick(2))
            Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
          else
            Key(Qt::Key_Delete, Qt::NoModifier, "\x7f");
          break;
        case 4: Key(places[pick(2)], pick(2) ? Qt::ControlModifier : Qt::NoModifier); break;
        case 5:
          for (int n = 1 + pick(4); n > 0; --n) Key(moves[pick(4)]);
          break;
        case 6: {
          // A selection typed over.
          for (int n = 1 + pick(3); n > 0; --n) Key(moves[pick(4)], Qt::ShiftModifier);
          switch (pick(3)) {
            case 0: Type("z"); break;
            case 1: Type(QString::fromUtf8("\xC3\xA9")); break;
            default: Key(Qt::Key_Return, Qt::NoModifier, "\r"); break;
          }
          break;
        }
        case 7:
          if (pick(2))
            Key(Qt::Key_Z, Qt::ControlModifier, "\x1a");
          else
            Key(Qt::Key_Y, Qt::ControlModifier, "\x19");
          break;
        case 8:
        case 9: {
          const Chord& c = chords[static_cast<std::size_t>(pick(static_cast<int>(chords.size())))];
          const std::string before = pane->Utf8Text();
          Key(c.key, c.modifiers, c.text);
          ++chordsPressed;
          ASSERT_EQ(pane->Utf8Text(), before)
              << what << " " << QKeySequence(c.key | c.modifiers).toString().toStdString();
          ASSERT_EQ(QApplication::focusWidget(), pane) << what;
          break;
        }
        case 10: {
          // Alt alone hands the keyboard to the menu bar; Escape back.
          const std::string before = pane->Utf8Text();
          Key(Qt::Key_Alt, Qt::AltModifier);
          Key(Qt::Key_Escape);
          ASSERT_EQ(pane->Utf8Text(), before) << what;
          ASSERT_EQ(QApplication::focusWidget(), pane) << what;
          break;
        }
        default: Key(pick(2) ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier); break;
      }
    }
    // Often an edit at the very start, and at the very end as the last.
    if (pick(3) == 0) {
      Key(Qt::Key_Home, Qt::ControlModifier);
      if (pick(2))
        Key(Qt::Key_Delete, Qt::NoModifier, "\x7f");
      else
        Type("y");
    }
    if (pick(2)) {
      Key(Qt::Key_End, Qt::ControlModifier);
      if (pick(2))
        Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
      else
        Key(Qt::Key_Return, Qt::NoModifier, "\r");
    }
    ASSERT_EQ(origin.size(), static_cast<std::size_t>(pane->lines())) << what;

    // Save: a single-byte unit that gained a character beyond it asks; No
    // writes nothing and keeps the edits, Yes writes UTF-8.
    const std::string shown = pane->Utf8Text();
    if (!shown.empty() && shown.back() == '\r' && loaded.form.heldLastLineEnd == LineEnd::Lf) ++crBeforeLf;
    const bool beyondLatin1 = latin1 && shown.find(euro) != std::string::npos;
    const qsizetype questions = boxes.Shown.size();
    boxes.Answer = pick(3) == 0 ? QMessageBox::No : QMessageBox::Yes;
    form->actSave->trigger();
    const bool decline = beyondLatin1 && boxes.Answer == QMessageBox::No;
    if (decline) {
      ++declined;
      EXPECT_EQ(ReadBytes(file), bytes) << what;
      EXPECT_TRUE(pane->isModified()) << what;
      EXPECT_EQ(pane->Utf8Text(), shown) << what;
      boxes.Answer = QMessageBox::Yes;
      ASSERT_NO_FATAL_FAILURE(FocusPascalPane());
      form->actSave->trigger();
    }
    ASSERT_EQ(boxes.Shown.size() - questions, beyondLatin1 ? (decline ? 2 : 1) : 0) << what;
    if (beyondLatin1) {
      ++asked;
      ASSERT_NO_FATAL_FAILURE(FocusPascalPane());
    }
    ASSERT_TRUE(errors.isEmpty()) << what << errors.join("\n").toStdString();
    const std::string saved = ReadBytes(file);
    EXPECT_FALSE(pane->isModified()) << what;

    // Loaded again, the file shows the pane's text. A single-byte file
    // whose bytes came out valid UTF-8 reads as UTF-8: its single-byte
    // reading is the one to compare.
    PaneText reread = PaneTextOf(saved, file);
    EXPECT_EQ(reread.form.latin1, latin1 && !beyondLatin1 && !IsUtf8(saved)) << what;
    if (latin1 && !beyondLatin1) reread = PaneTextOf(Latin1ToUtf8(saved), file);
    if (reread.utf8 != shown) {
      // Only an empty last line after a last line end, in a file that had
      // none, is not shown again.
      const std::vector<std::string> shownLines = LinesWithEnds(shown);
      const std::string& lastEnded = shownLines.size() > 1 ? shownLines[shownLines.size() - 2] : shownLines.back();
      const std::size_t end = lastEnded.find_first_of("\r\n");
      EXPECT_TRUE(!loaded.form.heldLastLineEnd && shownLines.back().empty() && end != std::string::npos &&
                  reread.utf8 + lastEnded.substr(end) == shown)
          << what << "\n  shown: " << ::testing::PrintToString(shown)
          << "\n  saved: " << ::testing::PrintToString(saved);
    }

    // The byte-order mark first and once, or none.
    const bool hadMark = !latin1 && bytes.rfind(bom, 0) == 0;
    EXPECT_EQ(saved.rfind(bom, 0) == 0, hadMark) << what;
    EXPECT_EQ(saved.find(bom, hadMark ? bom.size() : 0), std::string::npos) << what;

    // Untouched lines keep their bytes (their text, when the file became
    // UTF-8) and line ends.
    const std::size_t mark = hadMark ? bom.size() : 0;
    const std::vector<std::string> before = LinesWithEnds(std::string_view(bytes).substr(mark));
    const std::vector<std::string> after = LinesWithEnds(std::string_view(saved).substr(mark));
    ASSERT_GE(after.size(), origin.size()) << what;
    for (std::size_t i = 0; i < origin.size(); ++i) {
      if (origin[i] < 0) continue;
      const std::string& old = before.at(static_cast<std::size_t>(origin[i]));
      EXPECT_EQ(after[i], beyondLatin1 ? Latin1ToUtf8(old) : old) << what << " line " << i;
    }

    EXPECT_EQ(typedBreaks, "") << what;
  }
  // The cases reached what they are for.
  EXPECT_GT(asked, 5);
  EXPECT_GT(declined, 1);
  EXPECT_GT(chordsPressed, 500);
  EXPECT_GT(crBeforeLf, 3) << "a text ending in CR in a file whose last line end is LF";
}

// ---------------------------------------------------------------------------
// Search

TEST_F(Window, FindFindNextFindFirstAndReplaceWorkOnTheFocusedPane) {
  Make();
  ShowActive();
  form->MemoPas->setText("alpha beta\nbeta Beta\n");
  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));

  form->SearchFind1->trigger();
  ASSERT_TRUE(form->FindDialog->isVisible());
  EXPECT_EQ(form->FindDialog->Pane(), form->MemoPas);
  form->FindDialog->FindEdit->setText("beta");
  form->FindDialog->FindNextButton->click();
  EXPECT_EQ(SelectionStart(form->MemoPas), 6);
  form->SearchFindNext1->trigger();  // F3: the last search again
  EXPECT_EQ(SelectionStart(form->MemoPas), 11);
  form->SearchFindNext1->trigger();  // "Beta" is found without matching case
  EXPECT_EQ(SelectionStart(form->MemoPas), 16);
  form->SearchFindNext1->trigger();
  EXPECT_EQ(messages, QStringList{"Search string 'beta' not found"});
  EXPECT_EQ(SelectionStart(form->MemoPas), 16);

  form->SearchFindFirst1->trigger();  // from the start of the text
  form->FindDialog->FindNextButton->click();
  EXPECT_EQ(SelectionStart(form->MemoPas), 6);
  form->FindDialog->close();

  form->SearchReplace1->trigger();
  ASSERT_TRUE(form->ReplaceDialog->isVisible());
  form->ReplaceDialog->FindEdit->setText("beta");
  form->ReplaceDialog->ReplaceEdit->setText("gamma");
  form->ReplaceDialog->MatchCase->setChecked(true);
  form->ReplaceDialog->ReplaceAllButton->click();
  EXPECT_EQ(form->MemoPas->text(), "alpha gamma\ngamma Beta\n");
  form->EditUndo1->trigger();  // one step undoes them all
  EXPECT_EQ(form->MemoPas->text(), "alpha beta\nbeta Beta\n");
}

// ---------------------------------------------------------------------------
// Print, Help and About

TEST_F(Window, PrintAndPrintSetupShowTheirDialogs) {
  Make();
  ShowActive();
  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  for (QAction* a : {form->actPrint, form->actPrintSetup}) {
    QString shown;
    QTimer::singleShot(0, [&] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        shown = dialog->metaObject()->className();
        qobject_cast<QDialog*>(dialog)->reject();
      }
    });
    a->trigger();
    EXPECT_EQ(shown, a == form->actPrint ? "QPrintDialog" : "QPageSetupDialog") << a->objectName().toStdString();
  }
}

// Print prints the focused pane on the printer chosen, here into a PDF file,
// with the page set up by Print Setup.
TEST_F(Window, PrintPrintsTheFocusedPaneWithThePageSetUp) {
  Make();
  ShowActive();
  form->MemoPas->setText(NumberedLines(300));
  form->MemoC->setText("one line");
  const std::string pdf = dir / "out.pdf";
  bool chooseAnswer = true;
  int dialogs = 0;
  form->ChoosePrinter = [&](QPrinter* printer) {
    ++dialogs;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(Q(pdf));
    return chooseAnswer;
  };
  auto pages = [&] {
    const std::string bytes = ReadBytes(pdf);
    std::size_t n = 0;
    for (std::size_t at = 0; (at = bytes.find("/Type /Page\n", at)) != std::string::npos; ++at) ++n;
    return n;
  };

  // No pane has the focus: nothing is printed, and the user is told why.
  form->ListView1->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->ListView1->hasFocus(); }));
  form->actPrint->trigger();
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_FALSE(Exists(pdf));

  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  chooseAnswer = false;  // cancelled
  form->actPrint->trigger();
  EXPECT_FALSE(Exists(pdf));
  chooseAnswer = true;
  form->actPrint->trigger();
  ASSERT_TRUE(Exists(pdf));
  EXPECT_EQ(ReadBytes(pdf).rfind("%PDF", 0), 0u);
  const std::size_t portrait = pages();
  EXPECT_GE(portrait, 3u) << "300 lines fill several pages";

  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  form->actPrint->trigger();
  EXPECT_EQ(pages(), 1u);

  // Landscape pages hold fewer lines: the unit takes more of them.
  form->ChoosePageSetup = [](QPrinter* printer) {
    printer->setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  form->actPrintSetup->trigger();
  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  form->actPrint->trigger();
  EXPECT_GT(pages(), portrait);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

  // The pages chosen in the print dialog, and only they, are printed.
  form->ChoosePrinter = [&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(Q(pdf));
    printer->setPrintRange(QPrinter::PageRange);
    printer->setFromTo(2, 3);
    return true;
  };
  form->actPrint->trigger();
  EXPECT_EQ(pages(), 2u);

  // A file that cannot be written is a failure the user sees.
  form->ChoosePrinter = [&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(Q(dir / "no/such/out.pdf"));
    return true;
  };
  form->actPrint->trigger();
  EXPECT_EQ(errors.size(), 1);
}

// Printing into a file replaces it only with a complete document: a disk
// that fills up on the way (here a limit on the size of files written)
// leaves an old file as it was and no new or partial file, and says so.
TEST_F(Window, PrintingIntoAFileNeverLeavesABrokenOrEmptyFile) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(ReadyToPrintIntoAFile(NumberedLines(300)));
  const std::string old = "%PDF-1.4 the old document " + std::string(13000, 'k') + "\n%%EOF\n";
  WriteBytes(dir / "keep.pdf", old);
  std::string& target = printTarget;
  auto printWithFileSizeLimit = [&](rlim_t bytes) {
    const FileSizeLimit limit(bytes);
    ASSERT_TRUE(limit.Set());
    form->actPrint->trigger();
  };

  for (const char* name : {"keep.pdf", "new.pdf"}) {
    errors.clear();
    target = dir / name;
    printWithFileSizeLimit(4096);
    ASSERT_EQ(errors.size(), 1) << name;
    EXPECT_TRUE(errors.front().startsWith(Q("The text could not be printed into " + target + ".")))
        << errors.front().toStdString();
    EXPECT_TRUE(errors.front().endsWith(" could not be completed: File too large.")) << errors.front().toStdString();
    EXPECT_EQ(ReadBytes(dir / "keep.pdf"), old) << name;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"keep.pdf"}) << name;
  }

  // With room, the old file is replaced by the whole document, and the
  // printer still names the file the user chose.
  errors.clear();
  target = dir / "keep.pdf";
  form->actPrint->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(CompletePdf(ReadBytes(dir / "keep.pdf")));
  EXPECT_EQ(form->Printer()->outputFileName(), Q(target));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"keep.pdf"});
}

// TMPDIR set to a folder while it lives.
class TempDirSetting {
 public:
  explicit TempDirSetting(const std::string& folder) {
    if (const char* v = std::getenv("TMPDIR")) saved_ = v;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempDirSetting() {
    if (saved_)
      ::setenv("TMPDIR", saved_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TempDirSetting(const TempDirSetting&) = delete;
  TempDirSetting& operator=(const TempDirSetting&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A small tmpfs mounted on a new folder while it lives; Why() says why not
// when mounting is refused here (it needs root).
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const std::string& options) : folder_(folder) {
    std::filesystem::create_directory(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& Why() const { return why_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

// The document is made beside the file it is printed into: a system
// temporary folder too small for it does not stop it.
TEST_F(Window, PrintingIntoAFileNeedsNoRoomInTheSystemTemporaryFolder) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(ReadyToPrintIntoAFile(NumberedLines(300)));
  WriteBytes(dir / "keep.pdf", "%PDF-1.4 the old document\n%%EOF\n");
  printTarget = dir / "keep.pdf";
  ScratchDir temps;
  SmallDisk tiny(temps / "tiny", "size=4k");
  if (!tiny.Why().empty()) GTEST_SKIP() << tiny.Why();
  TempDirSetting setting(temps / "tiny");
  form->actPrint->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(CompletePdf(ReadBytes(dir / "keep.pdf")));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"keep.pdf"});
  EXPECT_TRUE(std::filesystem::is_empty(temps / "tiny"));
}

// A folder that takes no new file (here: no inode left) gets the document
// through the system temporary folder; a folder whose disk is full keeps its
// old file, and the message says why.
TEST_F(Window, PrintingBesideAFullFolderUsesTheTemporaryFolderOrSaysWhy) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(ReadyToPrintIntoAFile(NumberedLines(300)));
  std::string& target = printTarget;
  const std::string old = "%PDF-1.4 the old document\n%%EOF\n";
  ScratchDir temps;
  TempDirSetting setting(temps.Path());

  // Room for data, but for no other file than the old one.
  SmallDisk noInodes(dir / "full-names", "size=1m,nr_inodes=2");
  if (!noInodes.Why().empty()) GTEST_SKIP() << noInodes.Why();
  target = dir / "full-names/keep.pdf";
  WriteBytes(target, old);
  form->actPrint->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(CompletePdf(ReadBytes(target)));
  EXPECT_TRUE(std::filesystem::is_empty(temps.Path()));

  // Room for the old file and little more; a long text fails while its
  // document is being written, not only at its end.
  form->MemoPas->setText(NumberedLines(300) + NumberedLines(3000));
  SmallDisk full(dir / "full", "size=8k");
  target = dir / "full/keep.pdf";
  WriteBytes(target, old);
  errors.clear();
  form->actPrint->trigger();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors.front().toStdString(), "The text could not be printed into " + target +
                                              ". The temporary document in " + dir / "full" +
                                              " could not be completed: No space left on device.");
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "full")->path().filename(), "keep.pdf");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "full"), {}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(temps.Path()));

  // A failed print does not stop the next one.
  target = dir / "new.pdf";
  errors.clear();
  form->actPrint->trigger();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(Exists(target) && CompletePdf(ReadBytes(target)));
}

// Tab is text in a pane; Ctrl+Tab and Ctrl+Shift+Tab take the focus on
// and back, so the keyboard reaches the file list from a pane.
TEST_F(Window, CtrlTabMovesTheFocusOutOfAPane) {
  Make();
  ShowActive();
  form->MemoC->setText("C");
  form->MemoPas->setText("P");
  auto focused = [] {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName().toStdString() : std::string("<none>");
  };
  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(focused(), "MemoC");
  EXPECT_EQ(form->MemoC->text(), "\tC");

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* to;
  };
  const Step steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, "MemoPas"},
      {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "MemoC"},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "ListView1"},
      {Qt::Key_Tab, Qt::NoModifier, "MemoC"},  // the list's own Tab
      {Qt::Key_Tab, Qt::ControlModifier, "MemoPas"},
      {Qt::Key_Tab, Qt::ControlModifier, "Memo1"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
    EXPECT_EQ(focused(), step.to);
  }
  EXPECT_EQ(form->MemoC->text(), "\tC");
  EXPECT_EQ(form->MemoPas->text(), "P");
}

// Edit commands work on the memo that has the focus, and on none when the
// focus is elsewhere.
TEST_F(Window, EditCommandsActOnTheFocusedMemoOnly) {
  Make();
  ShowActive();
  form->MemoC->setText("C text");
  form->MemoPas->setText("Pascal text");
  QApplication::clipboard()->setText("pasted");
  form->MemoC->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoC->hasFocus(); }));
  form->ListView1->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->ListView1->hasFocus(); }));
  for (QAction* a : {form->EditPaste1, form->EditSelectAll1, form->EditCut1, form->EditUndo1, form->SearchFind1})
    a->trigger();
  QTest::keyClick(form->ListView1, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form->MemoC->text(), "C text");
  EXPECT_EQ(form->MemoPas->text(), "Pascal text");
  EXPECT_FALSE(form->FindDialog->isVisible());
  EXPECT_EQ(QApplication::clipboard()->text(), "pasted");

  form->MemoPas->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return form->MemoPas->hasFocus(); }));
  form->EditSelectAll1->trigger();
  form->EditCut1->trigger();
  EXPECT_EQ(form->MemoPas->text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "Pascal text");
  form->EditPaste1->trigger();
  form->EditPaste1->trigger();
  EXPECT_EQ(form->MemoPas->text(), "Pascal textPascal text");
  EXPECT_EQ(form->MemoC->text(), "C text");
}

TEST_F(Window, HelpOpensAtItsContentsAndClosesWithTheWindow) {
  Make();
  form->HelpFile = GUILUMBRIK_HELP;
  form->actHelp->trigger();
  HelpViewer* help = CurrentHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->Browser()->source().fragment().isEmpty());
  EXPECT_TRUE(help->Browser()->toPlainText().contains("Contents"));
  form->close();
  EXPECT_EQ(CurrentHelp(), nullptr);
}

TEST_F(Window, AMissingHelpFileGivesAMessageNamingIt) {
  Make();
  form->HelpFile = Q(dir / "GUILumbrik.html");
  QString shown;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  form->actHelp->trigger();
  EXPECT_TRUE(shown.contains(Q(dir / "GUILumbrik.html"))) << shown.toStdString();
  EXPECT_EQ(CurrentHelp(), nullptr);
}

TEST_F(Window, AboutShowsModallyAndOkClosesIt) {
  Make();
  QString title;
  QSize size;
  QString version;
  QTimer::singleShot(0, [&] {
    if (auto* about = qobject_cast<TfrmAbout1*>(QApplication::activeModalWidget())) {
      title = about->windowTitle();
      size = about->size();
      version = about->Version->text();
      about->OKButton->click();
    }
  });
  form->actAbout->trigger();
  EXPECT_EQ(title, "About me...");
  EXPECT_EQ(size, QSize(469, 379));
  EXPECT_EQ(version, "GUI Version");
}

}  // namespace

// ---------------------------------------------------------------------------
// Line ends under every command

// Every command of the Pascal pane's key map, sent as a key press at random
// places of generated units that mix lone CR, LF and CR LF (with and
// without a mark, single-byte and UTF-8), with Replace All among them: no
// line end the command left whole joins a neighbour or is split, the pane
// shows a line for each line end, one Ctrl+Z gives back the text from
// before the command and one Ctrl+Y the text after it, and the bytes Save
// writes load back as the pane showed.
TEST_F(Window, EveryCommandOfTheKeyMapAndReplaceAllKeepLineEndsApart) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(OpenUnit("unit API;\r\n"));
  TLumbMemo* pane = form->MemoPas;
  std::vector<line_ends::Command> commands = line_ends::KeyMapCommands(pane);
  ASSERT_GT(commands.size(), 60u);
  for (const char* with : {"", "Q"})
    commands.push_back({std::string("Replace All of XY with ") + with, [this, with](QWidget*) {
                          form->SearchReplace1->trigger();
                          form->ReplaceDialog->FindEdit->setText("XY");
                          form->ReplaceDialog->ReplaceEdit->setText(with);
                          form->ReplaceDialog->ReplaceAllButton->click();
                          form->ReplaceDialog->close();
                          FocusPascalPane();
                        }});
  line_ends::Origins origins(pane);
  std::mt19937 random(37);
  int changed = 0;
  for (int f = 0; f < 80; ++f) {
    std::string bytes = line_ends::GeneratedText(random);
    if (f % 4 == 1) {
      // Single-byte: e-acute as one byte, and no euro sign.
      std::string latin1;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\xC3\xA9") == 0) {
          latin1 += '\xE9';
          ++i;
        } else if (bytes.compare(i, 3, "\xE2\x82\xAC") == 0) {
          i += 2;
        } else {
          latin1 += bytes[i];
        }
      }
      bytes = latin1;
    }
    if (f % 4 == 2) bytes.insert(0, "\xEF\xBB\xBF");
    const PaneText loaded = PaneTextOf(bytes, "u.pas");
    pane->Load(loaded, "u.pas");
    std::string steps = "unit " + ::testing::PrintToString(bytes) + "\n";
    for (int k = 0; k < 25; ++k) {
      if (random() % 2) {
        line_ends::PlaceCaret(pane, random);
        steps += "select " + std::to_string(pane->SendScintilla(QsciScintillaBase::SCI_GETANCHOR)) + ".." +
                 std::to_string(pane->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) + "\n";
      }
      const line_ends::Command& command = commands[random() % commands.size()];
      steps += command.name + "\n";
      const std::string before = pane->Utf8Text();
      origins.Start(before);
      pane->beginUndoAction();  // each command a step of its own
      pane->endUndoAction();
      command.press(pane);
      const std::string after = pane->Utf8Text();
      if (command.undoes) continue;
      const std::string trace =
          steps + "before " + ::testing::PrintToString(before) + "\nafter  " + ::testing::PrintToString(after);
      ASSERT_EQ(origins.Check(after), "") << trace;
      ASSERT_EQ(pane->lines(), line_ends::LineEndCount(after) + 1) << trace;
      if (after == before) continue;
      ++changed;
      QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
      ASSERT_EQ(pane->Utf8Text(), before) << trace << "\nafter one undo";
      // Nothing but the command is left to redo.
      QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
      QTest::keyClick(pane, Qt::Key_Y, Qt::ControlModifier);
      ASSERT_EQ(pane->Utf8Text(), after) << trace << "\nafter a redo";
    }
    // Saved and loaded again, the unit shows the pane's text; but for an
    // empty last line after the text's last line end, in a unit that had
    // no last line end: that line end is then read as the unit's own. A
    // single-byte unit that was given a character it cannot hold (a paste
    // from a UTF-8 one) is saved as UTF-8, as the user is asked.
    std::string shown = pane->Utf8Text();
    std::string saved;
    try {
      saved = pane->FileBytes();
    } catch (const std::runtime_error&) {
      FileForm utf8 = pane->Form();
      utf8.latin1 = false;
      saved = PaneFileBytes(shown, utf8, "u.pas");
    }
    const std::string reread = PaneTextOf(saved, "u.pas").utf8;
    if (reread != shown && !loaded.form.heldLastLineEnd && !shown.empty() &&
        (shown.back() == '\r' || shown.back() == '\n'))
      shown.resize(shown.size() - (shown.ends_with("\r\n") ? 2 : 1));
    EXPECT_EQ(reread, shown) << steps << "saved " << ::testing::PrintToString(saved);
  }
  EXPECT_GT(changed, 300);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// What a line end of the editor's own commands used to join, each as a user
// does it in the Pascal pane: the pane shows every line the command did not
// remove, one Ctrl+Z takes the command back and Ctrl+Y does it again, and
// Save writes what the pane shows.
TEST_F(Window, TheEditorsLineCommandsKeepLineEndsApart) {
  Make();
  ShowActive();
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(form->MemoPas, key, modifiers);
  };
  const std::string rect = "ab\rXY\ncd\rXY\nef\r\ngh\r\n";
  const std::string rectDone = "ab\r\r\n\r\r\nef\r\ngh\r\n";
  const struct Case {
    const char* what;
    std::string unit;
    std::function<void()> act;
    std::string saved;
  } cases[] = {
      {"Ctrl+T swaps a line with an empty one above", "\ra\nb",
       [&] {
         line_ends::CaretOnLine(form->MemoPas, 1);
         press(Qt::Key_T, Qt::ControlModifier);
       },
       "a\r\r\nb"},
      {"Ctrl+D duplicates an empty line after a lone CR", "int a;\r\rint b;\nint c;\n",
       [&] {
         line_ends::CaretOnLine(form->MemoPas, 1);
         press(Qt::Key_D, Qt::ControlModifier);
       },
       "int a;\r\r\n\rint b;\nint c;\n"},
      {"Delete on a rectangle", rect,
       [&] {
         line_ends::UpwardRectangle(form->MemoPas);
         press(Qt::Key_Delete);
       },
       rectDone},
      {"Backspace on a rectangle", rect,
       [&] {
         line_ends::UpwardRectangle(form->MemoPas);
         press(Qt::Key_Backspace);
       },
       rectDone},
      {"Ctrl+X on a rectangle", rect,
       [&] {
         line_ends::UpwardRectangle(form->MemoPas);
         press(Qt::Key_X, Qt::ControlModifier);
       },
       rectDone},
      {"a paste over a rectangle", rect,
       [&] {
         QApplication::clipboard()->setText("Q");
         line_ends::UpwardRectangle(form->MemoPas);
         press(Qt::Key_V, Qt::ControlModifier);
       },
       "ab\rQ\n\r\r\nef\r\ngh\r\n"},
      {"Shift+Tab over lines 2 to 4", "a\r\tc\nx\r\t\ny\r\n",
       [&] {
         line_ends::CaretOnLine(form->MemoPas, 1);
         press(Qt::Key_Down, Qt::ShiftModifier, 3);
         press(Qt::Key_Backtab, Qt::ShiftModifier);
       },
       "a\rc\nx\r\r\ny\r\n"},
      {"a rectangle copied and pasted over itself", rect,
       [&] {
         line_ends::UpwardRectangle(form->MemoPas);
         press(Qt::Key_C, Qt::ControlModifier);
         press(Qt::Key_V, Qt::ControlModifier);
       },
       "ab\rXY\r\ncd\rXY\r\nef\r\ngh\r\n"},
      {"a drag of a line's text to the start of the text", "A\r\n\rXY\nB",
       [&] {
         form->MemoPas->SendScintilla(QsciScintillaBase::SCI_SETSEL, 4UL, 6L);
         line_ends::MoveSelectionAsADropDoes(form->MemoPas, 0);
       },
       "XYA\r\n\r\r\nB"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(OpenUnit(c.unit));
    const std::string shown = form->MemoPas->Utf8Text();
    c.act();
    const std::string after = form->MemoPas->Utf8Text();
    EXPECT_EQ(form->MemoPas->lines(), line_ends::LineEndCount(after) + 1) << c.what;
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->MemoPas->Utf8Text(), shown) << c.what;
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->MemoPas->Utf8Text(), after) << c.what;
    form->actSave->trigger();
    EXPECT_EQ(ReadBytes(dir / "API.PAS"), c.saved) << c.what;
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Replace and Replace All of a line's whole text between a lone CR and an
// LF keep the emptied line, as Delete on the same selection does; a Super
// chord types nothing.
TEST_F(Window, ReplacingALinesTextKeepsTheLineAndSuperTypesNothing) {
  Make();
  ShowActive();
  ASSERT_NO_FATAL_FAILURE(OpenUnit("int a;\rX\nint b;\n"));
  TLumbMemo* pane = form->MemoPas;
  for (bool all : {false, true}) {
    pane->Load(PaneTextOf("int a;\rX\nint b;\n", ""), "");
    form->SearchReplace1->trigger();
    form->ReplaceDialog->FindEdit->setText("X");
    form->ReplaceDialog->ReplaceEdit->setText("");
    form->ReplaceDialog->MatchCase->setChecked(true);
    if (all) {
      form->ReplaceDialog->ReplaceAllButton->click();
    } else {
      pane->SendScintilla(QsciScintillaBase::SCI_SETSEL, 7UL, 8L);
      form->ReplaceDialog->ReplaceButton->click();
    }
    form->ReplaceDialog->close();
    EXPECT_EQ(pane->Utf8Text(), "int a;\r\r\nint b;") << all;
    EXPECT_EQ(pane->lines(), 3) << all;
    pane->undo();
    EXPECT_EQ(pane->Utf8Text(), "int a;\rX\nint b;") << all;
  }
  FocusPascalPane();
  const std::string before = pane->Utf8Text();
  for (const char c : std::string("AQXZ7"))
    Key(static_cast<Qt::Key>(c), Qt::MetaModifier, QString(QChar::fromLatin1(c).toLower()));
  EXPECT_EQ(pane->Utf8Text(), before);
}
