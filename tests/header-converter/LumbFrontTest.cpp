// The window's logic without Qt: the settings file and the Open command's
// batch over the real engine in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "LumbOpen.h"
#include "LumbSettings.h"
#include "LumbTestSupport.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

// ---------------------------------------------------------------------------
// Settings

TEST(SettingsTest, RoundTripWritesDecimalIntegersAndBooleansAsOneAndZero) {
  ScratchDir dir;
  Settings s;
  s.Bounds = {12, -30, 800, 600};
  s.OpenDialogPath = "/home/u/inc/";
  s.Implicit = false;
  s.Overwrite = true;
  SaveSettings(dir / "GUILumbrik.ini", s, true);
  EXPECT_EQ(ReadBytes(dir / "GUILumbrik.ini"),
            CrLf({"[Options]", "Bounds.Left=12", "Bounds.Top=-30", "Bounds.Width=800", "Bounds.Height=600",
                  "OpenDialog.path=/home/u/inc/", "Implicit=0", "Overwrite=1"}));
  const Settings back = LoadSettings(dir / "GUILumbrik.ini", "/prog/");
  EXPECT_EQ(back.Bounds, s.Bounds);
  EXPECT_EQ(back.OpenDialogPath, s.OpenDialogPath);
  EXPECT_FALSE(back.Implicit);
  EXPECT_TRUE(back.Overwrite);
}

TEST(SettingsTest, AbsentFileOrKeysGiveTheDefaults) {
  ScratchDir dir;
  for (const std::string& content : {std::string(), std::string("[Other]\nImplicit=0\n")}) {
    if (!content.empty()) WriteBytes(dir / "a.ini", content);
    const Settings s = LoadSettings(dir / "a.ini", "/opt/lumbrik/");
    EXPECT_EQ(s.Bounds, (WindowBounds{0, 0, -1, -1}));
    EXPECT_EQ(s.OpenDialogPath, "/opt/lumbrik/");
    EXPECT_TRUE(s.Implicit);
    EXPECT_TRUE(s.Overwrite);
  }
}

TEST(SettingsTest, ValuesReadAsIntegers) {
  struct Case {
    const char* stored;
    bool implicit;
    int left;
  };
  // A nonzero integer is true; what is not an integer reads as absent.
  for (const Case& c : {Case{"1", true, 5}, Case{"0", false, 5}, Case{"2", true, 5}, Case{" -1 ", true, 5},
                        Case{"yes", true, 0}, Case{"", true, 0}, Case{"1x", true, 0}}) {
    ScratchDir dir;
    WriteBytes(dir / "a.ini", std::string("[options]\r\nimplicit=") + c.stored + "\r\nBOUNDS.LEFT=" +
                                  (c.left ? "5" : c.stored) + "\r\n");
    const Settings s = LoadSettings(dir / "a.ini", "/");
    EXPECT_EQ(s.Implicit, c.implicit) << c.stored;
    EXPECT_EQ(s.Bounds.Left, c.left) << c.stored;
  }
}

// A close while the window is maximised writes no bounds: the last normal
// ones stay. Other keys and sections of the file are kept.
TEST(SettingsTest, SavingWithoutBoundsKeepsTheStoredOnesAndEverythingElse) {
  ScratchDir dir;
  WriteBytes(dir / "a.ini", "; mine\n[Options]\nBounds.Left=7\nBounds.Width=500\nMine=x\n\n[Other]\nk=v\n");
  Settings s;
  s.Bounds = {1, 2, 3, 4};
  s.OpenDialogPath = "/p/";
  s.Implicit = true;
  s.Overwrite = false;
  SaveSettings(dir / "a.ini", s, false);
  EXPECT_EQ(ReadBytes(dir / "a.ini"), CrLf({"; mine", "[Options]", "Bounds.Left=7", "Bounds.Width=500", "Mine=x",
                                            "OpenDialog.path=/p/", "Implicit=1", "Overwrite=0", "", "[Other]", "k=v"}));
}

TEST(SettingsTest, BoundsOutsideTheScreenOrWithoutSizeAreNotUsed) {
  struct Case {
    WindowBounds b;
    bool usable;
  };
  const int w = 1024, h = 768;
  for (const Case& c : {Case{{101, 186, 929, 569}, true},
                        Case{{0, 0, -1, -1}, false},          // the defaults
                        Case{{10, 10, 0, 300}, false},        // width 0
                        Case{{10, 10, 300, 0}, false},        // height 0
                        Case{{1024, 10, 300, 300}, false},    // left at the screen's width
                        Case{{5000, 10, 300, 300}, false},    // left beyond it
                        Case{{10, 768, 300, 300}, false},     // top at the screen's height
                        Case{{-300, 10, 300, 300}, false},    // right edge at 0
                        Case{{-299, -299, 300, 300}, true},   // one pixel on the screen
                        Case{{INT_MIN, 0, INT_MAX, 10}, false},
                        Case{{1000, 700, INT_MAX, INT_MAX}, true}}) {
    EXPECT_EQ(BoundsUsable(c.b, w, h), c.usable)
        << c.b.Left << "," << c.b.Top << "," << c.b.Width << "," << c.b.Height;
  }
}

TEST(SettingsTest, FileLivesBesideTheProgramOrInTheConfigurationFolder) {
  ScratchDir dir;
  EXPECT_EQ(SettingsFileFor(dir / "GUILumbrik", "/cfg"), dir / "GUILumbrik.ini");
  EXPECT_EQ(SettingsFileFor(dir / "GUILumbrik.bin", "/cfg"), dir / "GUILumbrik.ini");
  // A folder that cannot be written (here: one that does not exist).
  EXPECT_EQ(SettingsFileFor(dir / "gone/GUILumbrik", "/cfg"), "/cfg/GUILumbrik.ini");
  // The configuration folder is made when the settings are saved.
  SaveSettings(dir / "cfg/sub/GUILumbrik.ini", Settings{}, true);
  EXPECT_TRUE(Exists(dir / "cfg/sub/GUILumbrik.ini"));
}

TEST(SettingsTest, FailedSaveThrowsAndLosesNothing) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "a.ini");
  EXPECT_THROW(SaveSettings(dir / "a.ini", Settings{}, true), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a.ini"));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.ini"}));
}

// ---------------------------------------------------------------------------
// Pane files

TEST(PaneFileTest, LinesSplitAndJoinWithCrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{"", {}}, Case{"a", {"a"}}, Case{"a\r\nb\r\n", {"a", "b"}}, Case{"a\nb", {"a", "b"}},
                        Case{"\n\n", {"", ""}}, Case{"a\rb\n", {"a\rb"}}}) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
  }
  EXPECT_EQ(JoinCrLf({"unit X;", "", "end."}), "unit X;\r\n\r\nend.\r\n");
  EXPECT_EQ(JoinCrLf({}), "");
}

TEST(PaneFileTest, ReplacingKeepsTheModeAndReportsFailures) {
  ScratchDir dir;
  WriteBytes(dir / "u.pas", "old\r\n");
  chmod((dir / "u.pas").c_str(), 0640);
  WriteFileReplacing(dir / "u.pas", "new\r\n");
  EXPECT_EQ(ReadBytes(dir / "u.pas"), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "u.pas").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"u.pas"}));

  try {
    WriteFileReplacing(dir / "no/such/u.pas", "x");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + dir / "no/such/u.pas" + "\". ", 0), 0u) << e.what();
  }
  try {
    ReadPaneFile(dir / "missing.pas");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir / "missing.pas" + "\". No such file or directory");
  }
}

// ---------------------------------------------------------------------------
// The Open command's batch

class RecordingView : public OpenView {
 public:
  std::vector<std::string> chosen;
  std::vector<std::string> log;  // every call in order
  std::vector<std::string> items, messages;
  std::string header, unit;

  void ClearList() override {
    log.push_back("clear");
    items.clear();
  }
  std::vector<std::string> ChooseFiles() override {
    log.push_back("choose");
    return chosen;
  }
  void AddMessage(const std::string& line) override {
    log.push_back("message");
    messages.push_back(line);
  }
  void AddItem(const std::string& caption, const std::string& file) override {
    log.push_back("item");
    items.push_back(caption + " <- " + file);
  }
  void LoadPanes(const std::string& h, const std::string& u) override {
    log.push_back("panes");
    header = h;
    unit = u;
  }
};

struct Batch {
  Batch() {
    engine.Clock = FixedClock;
    engine.AskOverwrite = [this](std::string_view, std::string_view) {
      ++questions;
      return answer;
    };
  }
  LumbEngine engine;
  OverwriteAnswer answer = OverwriteAnswer::Yes;
  int questions = 0;
  RecordingView view;
};

TEST(FileOpenTest, ConvertsEveryChosenHeaderInOrderAndShowsTheFirst) {
  ScratchDir dir;
  for (const char* name : {"one.h", "Two.h", "three.h"}) WriteBytes(dir / name, "int f(int a);\n");
  Batch b;
  b.view.chosen = {dir / "one.h", dir / "Two.h", dir / "three.h"};
  FileOpen(b.view, b.engine, true);
  EXPECT_EQ(b.view.items, (std::vector<std::string>{"one.h <- " + dir / "one.h", "Two.h <- " + dir / "Two.h",
                                                    "three.h <- " + dir / "three.h"}));
  EXPECT_TRUE(b.view.messages.empty());
  EXPECT_EQ(b.view.log, (std::vector<std::string>{"clear", "choose", "item", "item", "item", "panes"}));
  // The panes load by full name: the header and the unit written for it.
  EXPECT_EQ(b.view.header, dir / "one.h");
  EXPECT_EQ(b.view.unit, dir / "ONE.PAS");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"ONE.PAS", "THREE.PAS", "TWO.PAS", "Two.h", "one.h", "three.h"}));
  // The explicit style reached the engine.
  EXPECT_NE(ReadBytes(dir / "TWO.PAS").find("procedure LoadDLL;"), std::string::npos);
}

TEST(FileOpenTest, ResultsOneAndTwoGiveMessageLinesAndTheBatchGoesOn) {
  ScratchDir dir;
  WriteBytes(dir / "kept.h", "int f(int a);\n");
  WriteBytes(dir / "kept.pas", "hand-made\r\n");
  WriteBytes(dir / "lone.pas", "no header\r\n");
  WriteBytes(dir / "fine.h", "int g(void);\n");
  Batch b;
  b.answer = OverwriteAnswer::No;
  b.view.chosen = {dir / "lone.pas", dir / "kept.h", dir / "fine.h"};
  FileOpen(b.view, b.engine, false);
  EXPECT_EQ(b.view.messages, (std::vector<std::string>{"Error: could not open " + dir / "lone.pas" + " header file!",
                                                       "Error: output file for " + dir / "kept.h" + " already exists!"}));
  EXPECT_EQ(b.view.items.size(), 3u);
  EXPECT_EQ(b.questions, 1);
  EXPECT_EQ(ReadBytes(dir / "kept.pas"), "hand-made\r\n");
  EXPECT_TRUE(Exists(dir / "FINE.PAS"));
  // The first chosen file has no header: the pane shows it, and its unit
  // is the .pas file of its name.
  EXPECT_EQ(b.view.header, dir / "lone.pas");
  EXPECT_EQ(b.view.unit, dir / "lone.pas");
}

TEST(FileOpenTest, AnExceptionEndsTheBatchWhereItIs) {
  ScratchDir dir;
  for (const char* name : {"a.h", "b.h", "c.h"}) WriteBytes(dir / name, "int f(int a);\n");
  // A folder where the conversion of b.h wants its working file.
  std::filesystem::create_directory(dir / "B.~PA");
  Batch b;
  b.view.chosen = {dir / "a.h", dir / "b.h", dir / "c.h"};
  EXPECT_THROW(FileOpen(b.view, b.engine, false), LumbIOError);
  EXPECT_EQ(b.view.items, (std::vector<std::string>{"a.h <- " + dir / "a.h"}));
  EXPECT_EQ(b.view.log, (std::vector<std::string>{"clear", "choose", "item"}));
  EXPECT_TRUE(Exists(dir / "A.PAS"));
  EXPECT_FALSE(Exists(dir / "C.PAS"));
}

TEST(FileOpenTest, CancellingOnlyEmptiesTheList) {
  Batch b;
  b.view.items = {"old"};
  FileOpen(b.view, b.engine, false);
  EXPECT_TRUE(b.view.items.empty());
  EXPECT_EQ(b.view.log, (std::vector<std::string>{"clear", "choose"}));
}

}  // namespace
