#include "preprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string Substituted(std::string text, const std::vector<UserTypeRow>& grid) {
  SubstituteUserTypes(text, grid);
  return text;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

class UserTypesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kestrom-types-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

}  // namespace

TEST(UserTypeTable, RebuildTrimsSkipsBlankRowsAndNumbersByNonBlankRows) {
  LoadUserTypes({{" A\t", ""}, {"  ", "TIgnored"}, {"B", "  TB  "}, {"", ""}, {"\001C\x1f", "TC"}});
  ASSERT_EQ(UserTypeCount, 3);
  EXPECT_EQ(UserTypes[0].CName, "A");
  EXPECT_EQ(UserTypes[0].PascalName, "A");  // empty Pascal cell takes the C name
  EXPECT_EQ(UserTypes[1].CName, "B");
  EXPECT_EQ(UserTypes[1].PascalName, "TB");
  EXPECT_EQ(UserTypes[2].CName, "C");
  EXPECT_EQ(UserTypes[2].PascalName, "TC");
}

TEST(UserTypeTable, KeepsAtMost256EntriesAndDuplicatesAreNotMerged) {
  std::vector<UserTypeRow> grid;
  for (int i = 0; i < 300; ++i) grid.push_back({"T" + std::to_string(i), ""});
  grid[1] = {"T0", "Second"};
  LoadUserTypes(grid);
  ASSERT_EQ(UserTypeCount, 256);
  EXPECT_EQ(UserTypes[1].PascalName, "Second");
  EXPECT_EQ(UserTypes[255].CName, "T255");
  // Row 256 and later are not known: neither substituted nor resolved.
  EXPECT_EQ(Substituted("T255 T256", grid), "UserDefined256 T256");
  // The first of two equal C names takes every occurrence.
  EXPECT_EQ(Substituted("T0", grid), "UserDefined1");

  LoadUserTypes({});
  EXPECT_EQ(UserTypeCount, 0);
}

TEST(UserTypeSubstitution, WholeWordsCaseSensitive) {
  const std::vector<UserTypeRow> grid = {{"MyType", "TMyType"}};
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"MyType x;", "UserDefined1 x;"},
      {"MyTypes aMyType MyType2 mytype _MyType", "MyTypes aMyType MyType2 mytype _MyType"},
      {"MyType,MyType", "UserDefined1,UserDefined1"},
      {"f(MyType*p)\r\nMyType", "f(UserDefined1*p)\r\nUserDefined1"},
      {"\"MyType\" /* MyType */", "\"UserDefined1\" /* UserDefined1 */"},
      {"1MyType MyType\xe9MyType", "1MyType UserDefined1\xe9UserDefined1"},
      {"", ""},
      {"+-*/ ;", "+-*/ ;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Substituted(c.in, grid), c.out) << c.in;

  // Names longer and shorter than the placeholder, side by side and at the end.
  EXPECT_EQ(Substituted("A,A", {{"A", ""}}), "UserDefined1,UserDefined1");
  EXPECT_EQ(Substituted("AVeryLongTypeNameIndeed,AVeryLongTypeNameIndeed", {{"AVeryLongTypeNameIndeed", ""}}),
            "UserDefined1,UserDefined1");
}

TEST(UserTypeSubstitution, EntriesApplyInOrderAndNeverMatchInnerBlanks) {
  // A later entry sees the placeholders of the earlier ones.
  EXPECT_EQ(Substituted("A B", {{"A", ""}, {"UserDefined1", ""}, {"B", ""}}), "UserDefined2 UserDefined3");
  EXPECT_EQ(Substituted("unsigned int x; int y;", {{"unsigned int", "Cardinal"}}), "unsigned int x; int y;");
  EXPECT_EQ(Substituted("int y;", {{"int", "Longint"}}), "UserDefined1 y;");
}

namespace {

// The substitution as a scan of the whole text for each entry in turn,
// replacing in place: the one-pass substitution must give the same bytes.
std::string SubstitutedEntryByEntry(std::string text, const std::vector<UserTypeRow>& grid) {
  LoadUserTypes(grid);
  std::string word;
  for (int n = 1; n <= UserTypeCount; ++n) {
    const std::string cName = UserTypes[n - 1].CName;
    const std::string placeholder = UserTypePlaceholder(n);
    std::size_t position = 1;
    while (position <= text.size()) {
      ScanNextWord(text, position, word);
      if (word.empty()) break;
      if (word == cName) {
        ReplaceSpan(text, placeholder, position - word.size(), position - 1);
        position = position + placeholder.size() - word.size();
      }
    }
  }
  return text;
}

}  // namespace

TEST(UserTypeSubstitution, OnePassGivesTheBytesOfTheEntryByEntryScan) {
  // Words and separators from small sets, so that names, placeholders and
  // near misses meet often; grids with duplicates, chains through
  // placeholders, names with blanks and blank rows.
  const char* words[] = {
      "A",           "B",   "AB",   "a",    "x1", "_", "9", "UserDefined1", "UserDefined2", "UserDefined12",
      "UserDefined", "int", "Type", "Type_"};
  const char* separators[] = {" ", ",", "\r\n", "*", "\"", "\xe9", "", "(", "  "};
  const char* names[] = {"A", "B", "AB", "UserDefined1", "UserDefined2", "int", "Type", "a b", " ", "", "9", "_"};
  std::mt19937 random(12);
  for (int round = 0; round < 2000; ++round) {
    std::vector<UserTypeRow> grid;
    const int rows = static_cast<int>(random() % 6);
    for (int r = 0; r < rows; ++r) grid.push_back({names[random() % std::size(names)], "P"});
    std::string text;
    const int pieces = static_cast<int>(random() % 40);
    for (int k = 0; k < pieces; ++k) {
      text += words[random() % std::size(words)];
      text += separators[random() % std::size(separators)];
    }
    EXPECT_EQ(Substituted(text, grid), SubstitutedEntryByEntry(text, grid)) << text;
  }
}

TEST(UserTypeSubstitution, ScanNextWordAndReplaceSpan) {
  std::size_t pos = 1;
  std::string word;
  ScanNextWord("  ab_1+c", pos, word);
  EXPECT_EQ(word, "ab_1");
  EXPECT_EQ(pos, 7u);
  ScanNextWord("  ab_1+c", pos, word);
  EXPECT_EQ(word, "c");
  EXPECT_EQ(pos, 9u);
  ScanNextWord("  ab_1+c", pos, word);
  EXPECT_EQ(word, "");
  EXPECT_EQ(pos, 9u);

  std::string t = "abcdef";
  ReplaceSpan(t, "XYZW", 2, 3);
  EXPECT_EQ(t, "aXYZWdef");
  ReplaceSpan(t, "", 1, 8);
  EXPECT_EQ(t, "");
}

TEST(UserTypeSubstitution, OffsetsOfTheSubstitutedTextLeadBackToTheOriginal) {
  const std::string original = "Long a; T(b) Long\rLong";
  std::string substituted = original;
  SubstituteUserTypes(substituted, {{"Long", "TL"}, {"T", "TT"}});
  ASSERT_EQ(substituted, "UserDefined1 a; UserDefined2(b) UserDefined1\rUserDefined1");
  struct Case {
    std::size_t offset, expected;
  } cases[] = {
      {0, 0},              // the start of a replaced word
      {5, 4},              // inside it: the end of the name it replaced
      {12, 4},             // its end
      {13, 5},             // after a blank, beside the same characters
      {14, 6},             // the end of a word left alone
      {16, 8},             // the start of the next replaced word
      {28, 9},             // the end of a placeholder longer than its name
      {29, 10},            // "(b)" keeps its characters
      {44, 17},            // a CR between two replaced words
      {45, 18}, {57, 22},  // the end of the text
      {60, 25},            // past it, at the same distance
  };
  for (const Case& c : cases) EXPECT_EQ(UnsubstitutedOffset(original, substituted, c.offset), c.expected) << c.offset;
  EXPECT_EQ(UnsubstitutedOffset("a b", "a b", 2), 2u);
  EXPECT_EQ(UnsubstitutedOffset("", "", 3), 3u);
}

TEST(UserTypeToken, PlaceholderTurnsBackIntoPascalName) {
  LoadUserTypes({{"MyType", "TMyType"}, {"MyRec", "PMyRec"}});
  struct Case {
    const char* lexeme;
    const char* text;
  } cases[] = {
      {"UserDefined1", "TMyType"},
      {"UserDefined2", "PMyRec"},
      // No entry behind the number: the placeholder stays as written.
      {"UserDefined0", "UserDefined0"},
      {"UserDefined3", "UserDefined3"},
      {"UserDefined", "UserDefined"},
      {"UserDefined99999999999999999999", "UserDefined99999999999999999999"},
      {"UserDefined-1", "UserDefined-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(UserTypeText(c.lexeme), c.text) << c.lexeme;
}

TEST_F(UserTypesFile, RoundTrip) {
  const fs::path f = dir_ / "types.txt";
  WriteUserTypesFile(f.string(), {{" A ", ""}, {"", "lost"}, {"B", "TB"}, {"  ", "  "}});
  EXPECT_EQ(ReadAll(f), "A\r\nA\r\nB\r\nTB\r\n");
  const std::vector<UserTypeRow> back = ReadUserTypesFile(f.string()).rows;
  EXPECT_EQ(back, (std::vector<UserTypeRow>{{"A", "A"}, {"B", "TB"}}));
  LoadUserTypes(back);
  EXPECT_EQ(UserTypeCount, 2);
  EXPECT_EQ(UserTypes[1].PascalName, "TB");

  // A grid with only blank C cells saves an empty file.
  WriteUserTypesFile(f.string(), {{"", "x"}});
  EXPECT_EQ(ReadAll(f), "");
  EXPECT_TRUE(ReadUserTypesFile(f.string()).rows.empty());
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(UserTypesFile, SavingKeepsTheFilesPermissions) {
  // Writing through a temporary file must not widen who may read the file:
  // one written over keeps its mode, a new one gets what the umask allows.
  const fs::path kept = dir_ / "private.txt";
  WriteAll(kept, "old\r\n");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  WriteUserTypesFile(kept.string(), {{"A", "TA"}});
  EXPECT_EQ(ReadAll(kept), "A\r\nTA\r\n");
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const mode_t old = ::umask(077);
  WriteUserTypesFile((dir_ / "new.txt").string(), {{"A", "TA"}});
  ::umask(old);
  EXPECT_EQ(fs::status(dir_ / "new.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UserTypesFile, ReadingKeepsCellsAsWritten) {
  const fs::path f = dir_ / "odd.txt";
  WriteAll(f, "A\r\n TA \nB\r\n\r\nC");
  EXPECT_EQ(ReadUserTypesFile(f.string()).rows, (std::vector<UserTypeRow>{{"A", " TA "}, {"B", ""}, {"C", ""}}));
  WriteAll(f, "X\r\nTX\r\nY\r\n");
  EXPECT_EQ(ReadUserTypesFile(f.string()).rows, (std::vector<UserTypeRow>{{"X", "TX"}, {"Y", ""}}));
}

// The file is read and written as the panes read and write files.
TEST_F(UserTypesFile, ASingleByteFileKeepsItsBytesAndANulIsRefused) {
  const fs::path f = dir_ / "latin.txt";
  WriteAll(f, "Foo\r\nT\xE9\r\n");
  const UserTypesFileRows read = ReadUserTypesFile(f.string());
  EXPECT_TRUE(read.form.latin1);
  ASSERT_EQ(read.rows, (std::vector<UserTypeRow>{{"Foo", "T\xC3\xA9"}}));
  LoadUserTypes(read.rows);
  EXPECT_EQ(UserTypeText("UserDefined1"), "T\xC3\xA9");
  WriteUserTypesFile(f.string(), read.rows, read.form);
  EXPECT_EQ(ReadAll(f), "Foo\r\nT\xE9\r\n");
  // A character that no single byte holds is refused, naming its line.
  try {
    WriteUserTypesFile(f.string(), {{"Foo", "T\xE2\x82\xAC"}}, read.form);
    ADD_FAILURE() << "a character beyond Latin-1 must be refused";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadAll(f), "Foo\r\nT\xE9\r\n");

  // UTF-8 stays UTF-8.
  WriteAll(f, "Foo\r\nT\xC3\xA9\r\n");
  EXPECT_FALSE(ReadUserTypesFile(f.string()).form.latin1);
  EXPECT_EQ(ReadUserTypesFile(f.string()).rows, (std::vector<UserTypeRow>{{"Foo", "T\xC3\xA9"}}));

  // A NUL would cut a name short: the file is refused with a message.
  WriteAll(f, std::string("Foo\r\nT\0X\r\n", 10));
  try {
    ReadUserTypesFile(f.string());
    ADD_FAILURE() << "a file holding a NUL must be refused";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
  }
}

TEST_F(UserTypesFile, FailuresLoseNothing) {
  EXPECT_THROW(ReadUserTypesFile((dir_ / "missing.txt").string()), std::runtime_error);
  EXPECT_THROW(ReadUserTypesFile(dir_.string()), std::runtime_error);

  const fs::path f = dir_ / "keep.txt";
  WriteAll(f, "old\r\n");
  // A target in a folder that does not exist cannot be written; the old file
  // elsewhere is untouched and nothing is left behind.
  EXPECT_THROW(WriteUserTypesFile((dir_ / "no" / "such.txt").string(), {{"A", ""}}), std::runtime_error);
  // Writing over a folder fails at the rename: the folder stays, no temporary remains.
  fs::create_directories(dir_ / "sub" / "inner");
  EXPECT_THROW(WriteUserTypesFile((dir_ / "sub").string(), {{"A", ""}}), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_EQ(ReadAll(f), "old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}
