// The window's logic without Qt: the settings file and the Open command's
// batch over the real engine in a scratch folder.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <functional>

#include "LumbOpen.h"
#include "LumbSettings.h"
#include "LumbTestSupport.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

std::string AsNobody(const std::function<std::string()>& fn) { return InChild(fn, true); }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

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
    WriteBytes(dir / "a.ini", std::string("[options]\r\nimplicit=") + c.stored +
                                  "\r\nBOUNDS.LEFT=" + (c.left ? "5" : c.stored) + "\r\n");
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
  for (const Case& c : {Case{{101, 186, 929, 569}, true}, Case{{0, 0, -1, -1}, false},  // the defaults
                        Case{{10, 10, 0, 300}, false},                                  // width 0
                        Case{{10, 10, 300, 0}, false},                                  // height 0
                        Case{{1024, 10, 300, 300}, false},                              // left at the screen's width
                        Case{{5000, 10, 300, 300}, false},                              // left beyond it
                        Case{{10, 768, 300, 300}, false},                               // top at the screen's height
                        Case{{-300, 10, 300, 300}, false},                              // right edge at 0
                        Case{{-299, -299, 300, 300}, true},                             // one pixel on the screen
                        Case{{INT_MIN, 0, INT_MAX, 10}, false}, Case{{1000, 700, INT_MAX, INT_MAX}, true}}) {
    EXPECT_EQ(BoundsUsable(c.b, w, h), c.usable) << c.b.Left << "," << c.b.Top << "," << c.b.Width << "," << c.b.Height;
  }
}

// Stored bounds that can be used are fitted to the screen's free area: a
// window larger than it shrinks to it, one partly outside moves in.
TEST(SettingsTest, UsableBoundsAreFittedToTheScreen) {
  struct Case {
    WindowBounds stored, fitted;
  };
  const ScreenArea screen{0, 24, 1600, 976};  // below a 24-pixel panel
  for (const Case& c :
       {Case{{101, 186, 929, 569}, {101, 186, 929, 569}}, Case{{0, 0, 2147483647, 2147483647}, {0, 24, 1600, 976}},
        Case{{10, 10, 5000, 4000}, {0, 24, 1600, 976}},
        Case{{1500, 900, 400, 300}, {1200, 700, 400, 300}},  // mostly off to the right and down
        Case{{-350, 100, 400, 300}, {0, 100, 400, 300}},     // mostly off to the left
        Case{{100, 0, 400, 300}, {100, 24, 400, 300}}}) {    // title bar under the panel
    EXPECT_EQ(FitBounds(c.stored, screen), c.fitted)
        << c.stored.Left << "," << c.stored.Top << "," << c.stored.Width << "," << c.stored.Height;
  }
  // A screen elsewhere in the desktop.
  EXPECT_EQ(FitBounds({0, 0, 800, 600}, ScreenArea{1920, 0, 1280, 1024}), (WindowBounds{1920, 0, 800, 600}));
}

// The user's file is read when it exists, else the one beside the program;
// the settings are written where they were read when that can be written,
// else in the user's configuration folder.
TEST(SettingsTest, TheUsersFileComesFirst) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "prog");
  std::filesystem::create_directories(dir / "cfg");
  const std::string program = dir / "prog/GUILumbrik.ini", user = dir / "cfg/GUILumbrik.ini";
  struct Case {
    bool programFile, userFile, programFolderWritable;
    std::string read, write;
  };
  for (const Case& c :
       {Case{false, false, true, "", program}, Case{false, false, false, "", user},
        Case{true, false, true, program, program}, Case{true, false, false, program, user},
        Case{true, true, true, user, user}, Case{false, true, true, user, user}, Case{true, true, false, user, user}}) {
    std::filesystem::remove(program);
    std::filesystem::remove(user);
    if (c.programFile) WriteBytes(program, "[Options]\r\n");
    if (c.userFile) WriteBytes(user, "[Options]\r\n");
    const SettingsFiles f = ChooseSettingsFiles(program, user, c.programFolderWritable);
    EXPECT_EQ(f.Read, c.read) << c.programFile << c.userFile << c.programFolderWritable;
    EXPECT_EQ(f.Write, c.write) << c.programFile << c.userFile << c.programFolderWritable;
  }
  // Written to the user's file for the first time, the settings keep what
  // the program's file held beside them.
  WriteBytes(program, "[Options]\r\nBounds.Left=5\r\nMine=x\r\n");
  std::filesystem::remove(user);
  SaveSettings(user, Settings{}, false, program);
  EXPECT_EQ(LoadSettings(user, "/").Bounds.Left, 5);
  EXPECT_NE(ReadBytes(user).find("Mine=x\r\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(program), "[Options]\r\nBounds.Left=5\r\nMine=x\r\n");
}

// The window of a program in a folder the user cannot write reads the
// settings file beside it.
TEST(SettingsTest, AProgramFolderTheUserCannotWriteStillGivesItsSettings) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the case as uid 65534";
  ScratchDir dir;
  chmod(dir.Path().c_str(), 0755);
  std::filesystem::create_directories(dir / "prog");
  std::filesystem::create_directories(dir / "home");
  ASSERT_EQ(chown((dir / "home").c_str(), Nobody, Nobody), 0);
  WriteBytes(dir / "prog/GUILumbrik.ini", "[Options]\r\nImplicit=0\r\n");
  EXPECT_EQ(AsNobody([&] {
              const SettingsFiles f = SettingsFilesFor(dir / "prog/GUILumbrik", dir / "home/.config");
              return f.Read + " " + f.Write + " " + std::to_string(LoadSettings(f.Read, "/").Implicit);
            }),
            dir / "prog/GUILumbrik.ini " + dir / "home/.config/GUILumbrik.ini 0");
}

TEST(SettingsTest, FileLivesBesideTheProgramOrInTheConfigurationFolder) {
  ScratchDir dir;
  EXPECT_EQ(SettingsFilesFor(dir / "GUILumbrik", "/cfg").Write, dir / "GUILumbrik.ini");
  EXPECT_EQ(SettingsFilesFor(dir / "GUILumbrik.bin", "/cfg").Write, dir / "GUILumbrik.ini");
  // A folder that cannot be written (here: one that does not exist).
  EXPECT_EQ(SettingsFilesFor(dir / "gone/GUILumbrik", "/cfg").Write, "/cfg/GUILumbrik.ini");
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

TEST(PaneFileTest, LinesJoinWithCrLf) {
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
  // Saved onto a symbolic link, the link stays and its file is replaced.
  std::filesystem::create_symlink("u.pas", dir / "link.pas");
  WriteFileReplacing(dir / "link.pas", "linked\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pas"));
  EXPECT_EQ(ReadBytes(dir / "u.pas"), "linked\r\n");
  EXPECT_EQ(ModeOf(dir / "u.pas"), 0640u);
  std::filesystem::remove(dir / "link.pas");

  try {
    WriteFileReplacing(dir / "no/such/u.pas", "x");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + dir / "no/such/u.pas" + "\". ", 0), 0u) << e.what();
  }
  // A failure says that the file there was left as it was.
  EXPECT_EQ(InChild(
                [&] {
                  signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{1024, 1024};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  WriteFileReplacing(dir / "u.pas", std::string(4096, 'x'));
                  return std::string("written");
                },
                false),
            "Cannot create file \"" + dir / "u.pas" + "\". File too large; the file was left as it was");
  EXPECT_EQ(ReadBytes(dir / "u.pas"), "linked\r\n");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"u.pas"}));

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
  EXPECT_EQ(b.view.messages,
            (std::vector<std::string>{"Error: could not open " + dir / "lone.pas" + " header file!",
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

// A cut line can turn what follows into a comment: the user is told which
// lines to look at, in the file the engine read.
TEST(FileOpenTest, EveryCutHeaderLineGetsAMessageLine) {
  ScratchDir dir;
  const std::string longComment = "/* " + std::string(1000, 'c') + " */";
  WriteBytes(dir / "MY.h", "int f(int a);\n" + longComment + "\nint after(int z);\n" + longComment + "\n");
  WriteBytes(dir / "fine.h", "int g(void);\n");
  Batch b;
  b.view.chosen = {dir / "my.types.h", dir / "fine.h"};
  FileOpen(b.view, b.engine, false);
  EXPECT_EQ(b.view.messages, (std::vector<std::string>{
                                 "Warning: line 2 of " + dir / "MY.h" + " is longer than 255 bytes and was cut!",
                                 "Warning: line 4 of " + dir / "MY.h" + " is longer than 255 bytes and was cut!"}));
  EXPECT_EQ(b.view.log, (std::vector<std::string>{"clear", "choose", "message", "message", "item", "item", "panes"}));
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

// A named pipe chosen as a header: neither the conversion nor the pane load
// waits for something to write to it.
TEST(FileOpenTest, APipeChosenAsAHeaderIsRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.h").c_str(), 0644), 0);
  const std::string pipe = dir / "pipe.h";
  EXPECT_EQ(InChild(
                [&] {
                  Batch b;
                  b.view.chosen = {pipe};
                  FileOpen(b.view, b.engine, false);
                  std::string seen;
                  for (const std::string& m : b.view.messages) seen += m + "\n";
                  try {
                    ReadPaneFile(b.view.header);
                  } catch (const std::runtime_error& e) {
                    seen += e.what();
                  }
                  return seen;
                },
                false),
            NoHeaderMessage(pipe) + "\nCannot open file \"" + pipe + "\". Is a named pipe, not a regular file");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pipe.h"}));
}

TEST(FileOpenTest, CancellingOnlyEmptiesTheList) {
  Batch b;
  b.view.items = {"old"};
  FileOpen(b.view, b.engine, false);
  EXPECT_TRUE(b.view.items.empty());
  EXPECT_EQ(b.view.log, (std::vector<std::string>{"clear", "choose"}));
}

// A header with CR line ends (old Macs) converts as the same header with
// LF or CR LF line ends does.
TEST(FileOpenTest, HeadersWithCrLineEndsConvertLineByLine) {
  const std::string lines[] = {"/* first comment */", "#define CRA 1", "#define CRB 2",
                               "int WINAPI cr_func(int a, char *b);", "// last"};
  std::string units[3];
  const char* ends[] = {"\n", "\r\n", "\r"};
  ScratchDir dir;
  for (int i = 0; i < 3; ++i) {
    std::string header;
    for (const std::string& line : lines) header += line + ends[i];
    WriteBytes(dir / "cr.h", header);
    Batch b;
    b.view.chosen = {dir / "cr.h"};
    FileOpen(b.view, b.engine, false);
    units[i] = ReadBytes(dir / "CR.PAS");
  }
  EXPECT_EQ(units[1], units[0]);
  EXPECT_EQ(units[2], units[0]);
  EXPECT_NE(units[0].find("  CRA = 1;\r\n"), std::string::npos) << units[0];
  EXPECT_NE(units[0].find("first comment"), std::string::npos) << units[0];
}

// A unit the engine replaces keeps its mode, its owner and its symbolic
// link; a unit the user may not write is refused and stays as it was.
TEST(FileOpenTest, AReplacedUnitKeepsItsModeOwnerAndLink) {
  ScratchDir dir;
  WriteBytes(dir / "ro.h", "int f(int a);\n");
  WriteBytes(dir / "RO.PAS", "old\r\n");
  chmod((dir / "RO.PAS").c_str(), 0444);
  WriteBytes(dir / "ln.h", "int g(int a);\n");
  std::filesystem::create_directory(dir / "units");
  WriteBytes(dir / "units/ln.pas", "old\r\n");
  std::filesystem::create_symlink("units/ln.pas", dir / "LN.PAS");
  Batch b;
  b.view.chosen = {dir / "ln.h"};
  FileOpen(b.view, b.engine, false);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LN.PAS"));
  EXPECT_EQ(ReadBytes(dir / "units/ln.pas").rfind("unit LN;\r\n", 0), 0u);
  if (geteuid() != 0) GTEST_SKIP() << "the read-only unit and the owner need root (and a child run as uid 65534)";

  // Root may replace the read-only unit; it stays read-only and keeps its owner.
  chown((dir / "RO.PAS").c_str(), Nobody, Nobody);
  b.view.chosen = {dir / "ro.h"};
  FileOpen(b.view, b.engine, false);
  EXPECT_EQ(ReadBytes(dir / "RO.PAS").rfind("unit RO;\r\n", 0), 0u);
  EXPECT_EQ(ModeOf(dir / "RO.PAS"), 0444u);
  struct stat st {};
  ASSERT_EQ(stat((dir / "RO.PAS").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, Nobody);

  // The user who owns it may not write it: the conversion is refused.
  WriteBytes(dir / "RO.PAS", "old\r\n");
  chmod((dir / "RO.PAS").c_str(), 0444);
  chmod(dir.Path().c_str(), 0755);
  for (const char* name : {"", "ro.h"}) chown((dir / name).c_str(), Nobody, Nobody);
  EXPECT_EQ(AsNobody([&] {
              b.view.chosen = {dir / "ro.h"};
              FileOpen(b.view, b.engine, false);
              return std::string("converted");
            }),
            "File access denied while replacing " + dir / "RO.PAS" + "; the file was left as it was");
  EXPECT_EQ(ReadBytes(dir / "RO.PAS"), "old\r\n");
  EXPECT_EQ(ModeOf(dir / "RO.PAS"), 0444u);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"LN.PAS", "RO.PAS", "ln.h", "ro.h", "units"}));
}

}  // namespace
