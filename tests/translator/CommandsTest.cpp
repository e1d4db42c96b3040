// The text and file commands of the workbench, without a window: Indent,
// Comment line, Convert UNIX to DOS and the panes' file bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "commentline.h"
#include "filebytes.h"
#include "indent.h"
#include "textlines.h"
#include "unixtodos.h"

namespace fs = std::filesystem;

namespace {

std::string Apply(std::string text, const TextEdit& e) { return text.replace(e.start, e.length, e.text); }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// The message of what `f` throws, or "" when it throws nothing.
template <class F>
std::string Thrown(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// A folder of its own for each test, removed afterwards.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kestrom-commands-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Names in the folder, sorted: shows a temporary file left behind.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
};

}  // namespace

TEST(Indent, RewritesLinesByTheirWords) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Begin\r\nx := 1;\r\nend;\r\n", "Begin\r\n  x := 1;\r\nend;\r\n"},
      // The line after an IF or ELSE line gets two blanks for itself only.
      {"if a then\r\nx;\r\ny;\r\n", "if a then\r\n  x;\r\ny;\r\n"},
      {"else\r\nx;\r\ny;\r\n", "else\r\n  x;\r\ny;\r\n"},
      {"if a then\r\nbegin\r\nx;\r\nend;\r\n", "if a then\r\nbegin\r\n  x;\r\nend;\r\n"},
      // Substrings count: APPEND holds END, NOTIFY holds IF.
      {"begin\r\nAppend(f);\r\nx;\r\n", "begin\r\nAppend(f);\r\nx;\r\n"},
      {"Notify;\r\nx;\r\n", "Notify;\r\n  x;\r\n"},
      // An END with no BEGIN open leaves the indent empty.
      {"end;\r\nx;\r\nbegin\r\ny;\r\n", "end;\r\nx;\r\nbegin\r\n  y;\r\n"},
      // END and BEGIN on one line: out one step for it, in again after it.
      {"begin\r\nx;\r\nend else begin\r\ny;\r\nend;\r\n", "begin\r\n  x;\r\nend else begin\r\n    y;\r\nend;\r\n"},
      {"begin\r\nbegin\r\nx;\r\nend;\r\nend;\r\n", "begin\r\n  begin\r\n    x;\r\n  end;\r\nend;\r\n"},
      // Leading blanks are kept; line breaks of every kind stay as they are.
      {"begin\n  x\rend", "begin\n    x\rend"},
      {"", ""},
      {"\r\n\r\n", "\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(IndentText(c.in), c.out) << c.in;
}

TEST(Indent, RunningItTwiceDoublesTheIndentation) {
  const std::string once = IndentText("Begin\r\nx := 1;\r\nend;\r\n");
  EXPECT_EQ(IndentText(once), "Begin\r\n    x := 1;\r\nend;\r\n");
}

TEST(Indent, UpperCasesOnlyAsciiLetters) { EXPECT_EQ(UpperAscii("aZz_\xE9\xFF"), "AZZ_\xE9\xFF"); }

TEST(CommentLine, EnclosesTheCaretLine) {
  struct Case {
    const char* text;
    int line;
    const char* out;  // nullptr: nothing to do
  } cases[] = {
      {"int x;", 1, "/*int x;*/"},
      {"/*int x;*/", 1, "/*/*int x;*/*/"},
      {"a;\r\nint x;\r\nb;\r\n", 2, "a;\r\n/*int x;*/\r\nb;\r\n"},
      {"a;\nb;", 2, "a;\n/*b;*/"},
      {"a;\rb;\r\n", 2, "a;\r/*b;*/\r\n"},
      {"a;\r\n\r\nb;", 2, "a;\r\n/**/\r\nb;"},
      // No such line: an empty text, the line after a final line break.
      {"", 1, nullptr},
      {"a;\r\n", 2, nullptr},
      {"a;", 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<TextEdit> e = CommentLineEdit(c.text, c.line);
    if (!c.out) {
      EXPECT_FALSE(e) << c.text << " line " << c.line;
      continue;
    }
    ASSERT_TRUE(e) << c.text << " line " << c.line;
    EXPECT_EQ(Apply(c.text, *e), c.out);
  }
}

TEST(UnixToDos, PutsACarriageReturnBeforeEveryLineFeed) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"}, {"a\r\nb", "a\r\r\nb"}, {"no line feed\r", "no line feed\r"}, {"", ""},
      {"\n\n", "\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnixToDos(c.in), c.out) << c.in;

  std::string all = AllBytes(), want;
  for (char c : all) {
    if (c == '\n') want += '\r';
    want += c;
  }
  EXPECT_EQ(UnixToDos(all), want);
}

TEST_F(FileCommands, ConvertReplacesTheFileAndKeepsItsMode) {
  const fs::path f = dir / "unix.c";
  Spit(f, "int a;\nint b;\n" + AllBytes());
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  ConvertUnixToDosFile(f.string());
  EXPECT_EQ(Slurp(f), UnixToDos("int a;\nint b;\n" + AllBytes()));
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"unix.c"});

  // An empty file stays empty.
  Spit(f, "");
  ConvertUnixToDosFile(f.string());
  EXPECT_EQ(Slurp(f), "");
}

TEST_F(FileCommands, ConvertThroughALinkReplacesTheFileItNames) {
  fs::create_directories(dir / "real");
  Spit(dir / "real" / "x.c", "a\n");
  fs::create_symlink(dir / "real" / "x.c", dir / "link.c");
  ConvertUnixToDosFile((dir / "link.c").string());
  EXPECT_TRUE(fs::is_symlink(dir / "link.c"));
  EXPECT_EQ(Slurp(dir / "real" / "x.c"), "a\r\n");
}

TEST_F(FileCommands, ConvertFailuresLeaveTheFileAsItWas) {
  // Nothing to read: a missing file, a folder, a file standing where a
  // folder should be.
  Spit(dir / "plain", "x\n");
  for (const auto& [p, reason] : {std::pair<fs::path, std::string>{dir / "missing.c", ""},
                                  {dir, ": Is a folder, not a regular file"},
                                  {dir / "plain" / "x.c", ": Not a directory"}}) {
    EXPECT_EQ(Thrown([&] { ConvertUnixToDosFile(p.string()); }),
              "File '" + p.string() + "' cannot be opened for reading" + reason);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"plain"});
  EXPECT_EQ(Slurp(dir / "plain"), "x\n");

  // No room to write the converted bytes: a file-size limit stands in for a
  // full disk or a folder that takes no new file (the tests run as root).
  const fs::path f = dir / "big.c";
  std::string original;
  for (int i = 0; i < 200; ++i) original += "line\n";
  Spit(f, original);
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = original.size() + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = Thrown([&] { ConvertUnixToDosFile(f.string()); });
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "File '" + f.string() + "' cannot be written: File too large; the file was left as it was");
  EXPECT_EQ(Slurp(f), original);
  EXPECT_EQ(Names(), (std::vector<std::string>{"big.c", "plain"}));
}

TEST_F(FileCommands, ReadingAMissingFileNamesIt) {
  const std::string name = (dir / "none.c").string();
  EXPECT_EQ(Thrown([&] { ReadFileBytes(name); }), "File '" + name + "' cannot be opened for reading");
}

TEST_F(FileCommands, AtomicWriteKeepsModesAndLeavesNothingOnFailure) {
  const fs::path f = dir / "out.c";
  WriteFileAtomic(f.string(), "one");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
  ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
  WriteFileAtomic(f.string(), "two");
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Slurp(f), "two");

  // A folder in the way of the file is refused and stays.
  fs::create_directories(dir / "taken" / "inner");
  const std::string taken = (dir / "taken").string();
  EXPECT_EQ(Thrown([&] { WriteFileAtomic(taken, "x"); }),
            "File '" + taken + "' cannot be written: Is a folder, not a regular file");
  // No folder for the file at all.
  const std::string nowhere = (dir / "no" / "such.c").string();
  EXPECT_NE(Thrown([&] { WriteFileAtomic(nowhere, "x"); }), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"out.c", "taken"}));
}
