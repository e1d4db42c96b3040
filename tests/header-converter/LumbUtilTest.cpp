// Engine strings, text files and the string helpers with the type tables.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

#include "LumbTestSupport.h"
#include "LumbUtil.h"

using namespace lumbrik;
using lumbrik::test::FileSizeLimit;
using lumbrik::test::ReadBytes;
using lumbrik::test::ScratchDir;
using lumbrik::test::WriteBytes;
using lumbrik::test::Written;

namespace {

// Exactly as long as a ShortStr can hold, so a character added to it must push another one out or
// be lost itself.
const std::string Full(255, 'a');

// ---------------------------------------------------------------------------
// Engine strings

TEST(ShortStrTest, AssignAndAppendKeepAtMost255Characters) {
  // The constructor and += both cut silently: 300 characters become 255, and "abc" plus 300 more
  // keeps 252 of the added ones.
  ShortStr s(std::string(300, 'x'));
  EXPECT_EQ(s.Length(), 255);
  s = "abc";
  s += std::string(300, 'y');
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(s.View().substr(0, 4), "abcy");
  // The template argument is the capacity, so the same cut happens here at 3.
  BasicShortStr<3> n("1234");
  EXPECT_EQ(n.View(), "123");
  // 200 + 100 characters are 55 too many, so 55 of the "q" are kept. Indexing counts from 1, which
  // makes position 201 the first "q".
  ShortStr joined = ShortStr(std::string(200, 'p')) + ShortStr(std::string(100, 'q'));
  EXPECT_EQ(joined.Length(), 255);
  EXPECT_EQ(joined[201], 'q');
}

TEST(ShortStrTest, PosFindsFirstExactOccurrence) {
  struct Case {
    const char* sub;
    const char* s;
    int pos;
  };
  // Positions count from 1, and 0 means not found. An empty search string gives 0 too, unlike
  // std::string::find, which would report a match at the start. The last row checks that a byte
  // above 127 is matched like any other character.
  for (const Case& c : std::vector<Case>{{"", "abc", 0},
                                         {"c", "abc", 3},
                                         {"x", "abc", 0},
                                         {"A", "abc", 0},
                                         {"bc", "abcbc", 2},
                                         {"abcd", "abc", 0},
                                         {"\xE9", "caf\xE9", 4}}) {
    EXPECT_EQ(Pos(c.sub, ShortStr(c.s)), c.pos) << c.sub << " in " << c.s;
  }
}

TEST(ShortStrTest, DeleteOutOfRangeDoesNothingAndStopsAtTheEnd) {
  struct Case {
    int index, count;
    const char* result;
  };
  // An index outside 1..3 leaves "abc" alone; it is not moved to the nearest valid position as
  // Insert and Copy do. A count that is too large is cut instead: index 2, count 5 removes "bc"
  // and leaves "a".
  for (const Case& c : std::vector<Case>{{0, 1, "abc"},
                                         {-1, 2, "abc"},
                                         {4, 1, "abc"},
                                         {2, 0, "abc"},
                                         {2, -1, "abc"},
                                         {1, 1, "bc"},
                                         {3, 1, "ab"},
                                         {2, 5, "a"},
                                         {1, 1000, ""}}) {
    ShortStr s("abc");
    Delete(s, c.index, c.count);
    EXPECT_EQ(s.View(), c.result) << c.index << "," << c.count;
  }
}

TEST(ShortStrTest, InsertClampsTheIndexAndLosesWhatPassesPosition255) {
  struct Case {
    int index;
    const char* result;
  };
  // An index below 1 inserts at the front, and one past the end appends, so 99 acts like 4 on a
  // string of three characters.
  for (const Case& c :
       std::vector<Case>{{0, "Xabc"}, {-5, "Xabc"}, {1, "Xabc"}, {2, "aXbc"}, {4, "abcX"}, {99, "abcX"}}) {
    ShortStr s("abc");
    Insert("X", s, c.index);
    EXPECT_EQ(s.View(), c.result) << c.index;
  }
  ShortStr full(Full);
  // The full result would be 254 "a", "XY" and the last "a", 257 characters in all; the two beyond
  // 255 are dropped.
  Insert("XY", full, 255);  // the old 255th character and the "Y" are lost
  EXPECT_EQ(full.View(), std::string(254, 'a') + "X");
  ShortStr appended(Full);
  // Position 256 is just behind a full string, so the insertion has no room and changes nothing.
  Insert("X", appended, 256);
  EXPECT_EQ(appended.View(), Full);
  ShortStr self("ab");
  // Source and target are the same object. The result must be "a" + "ab" + "b", which fails if the
  // target is shifted before the source text has been taken from it.
  Insert(self, self, 2);
  EXPECT_EQ(self.View(), "aabb");
}

TEST(ShortStrTest, CopyClampsTheStartAndGivesEmptyOutOfRange) {
  struct Case {
    int index, count;
    const char* result;
  };
  // A start below 1 is raised to 1 without shortening the count: index -3, count 2 still gives
  // "ab". A count reaching past the end gives what is there, and a start past the end gives an
  // empty string.
  for (const Case& c : std::vector<Case>{
           {0, 2, "ab"}, {-3, 2, "ab"}, {2, 1, "b"}, {2, 99, "bc"}, {3, 1, "c"}, {4, 1, ""}, {2, -1, ""}, {2, 0, ""}}) {
    EXPECT_EQ(Copy(ShortStr("abc"), c.index, c.count).View(), c.result) << c.index << "," << c.count;
  }
}

// ---------------------------------------------------------------------------
// Text files

std::vector<std::string> ReadAllLines(const std::string& bytes) {
  ScratchDir dir;
  WriteBytes(dir / "in.h", bytes);
  TextFile f;
  f.Reset(dir / "in.h");
  std::vector<std::string> lines;
  ShortStr line;
  // Eof() is asked before each read, so an empty file, or one that begins with Ctrl-Z, gives no
  // lines at all rather than one empty line.
  while (!f.Eof()) {
    f.ReadLn(line);
    lines.push_back(line.Str());
  }
  f.Close();
  return lines;
}

TEST(TextFileTest, ReaderLineEnds) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // The Ctrl-Z literals are split because "\x1A" followed directly by "cd" would be read as one
  // longer hex escape. The NUL row passes its lengths, since a plain C string would end at the
  // NUL. In "CR CR LF" the first CR ends "ab", and the CR LF after it ends an empty line.
  const std::vector<Case> cases{
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"mixed", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
      {"no final line end", "one\ntwo", {"one", "two"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"empty file", "", {}},
      {"lone CR ends a line", "ab\rcd\r\nef\n", {"ab", "cd", "ef"}},
      {"CR only", "one\rtwo\r\rfour", {"one", "two", "", "four"}},
      {"lone CR at the end", "ab\r", {"ab"}},
      {"CR CR LF", "ab\r\r\ncd", {"ab", "", "cd"}},
      {"Ctrl-Z mid-line ends the input", std::string("ab\x1A") + "cd\nef\n", {"ab"}},
      {"Ctrl-Z first", std::string("\x1A") + "ab\n", {}},
      {"Ctrl-Z after a line", std::string("ab\n\x1A") + "cd\n", {"ab"}},
      {"CR before Ctrl-Z", std::string("ab\r\x1A") + "cd", {"ab"}},
      {"bytes from 128 up", "\x80\xA0\xFF x\n", {"\x80\xA0\xFF x"}},
      {"NUL is a character", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << c.name;
}

TEST(TextFileTest, LongLineIsCutAt255AndItsRestSkipped) {
  // The line has 300 characters. The 45 "y" must not come back as a line of their own, whether the
  // long line ends with CR LF or, as in the second check, with the file.
  const std::string longLine = std::string(255, 'x') + std::string(45, 'y');
  EXPECT_EQ(ReadAllLines(longLine + "\r\nnext\n"), (std::vector<std::string>{std::string(255, 'x'), "next"}));
  EXPECT_EQ(ReadAllLines(longLine), (std::vector<std::string>{std::string(255, 'x')}));
}

TEST(TextFileTest, WriterEndsEveryLineWithCrLf) {
  // Write leaves the line open, so three calls build "ab c" before WriteLn ends it; WriteLn
  // without an argument gives an empty line.
  EXPECT_EQ(Written([](TextFile& f) {
              f.Write("a");
              f.Write('b');
              f.WriteLn(" c");
              f.WriteLn();
              f.WriteLn(std::string(300, 'z'));  // written whole: only engine strings are limited
            }),
            "ab c\r\n\r\n" + std::string(300, 'z') + "\r\n");
}

TEST(TextFileTest, RewriteEmptiesAnExistingFile) {
  ScratchDir dir;
  // The old text is longer than the new one, so a file that was overwritten without being emptied
  // would show a leftover tail.
  WriteBytes(dir / "x.txt", "old contents\n");
  TextFile f;
  f.Rewrite(dir / "x.txt");
  f.WriteLn("new");
  f.Close();
  EXPECT_EQ(ReadBytes(dir / "x.txt"), "new\r\n");
}

TEST(TextFileTest, WritingInMemoryGivesTheTextOnceClosed) {
  TextFile f;
  f.RewriteInMemory("/x/U.PAS");
  EXPECT_EQ(f.Name(), "/x/U.PAS");
  f.WriteLn("unit U;");
  f.Write("end.");
  EXPECT_EQ(f.Written(), "") << "not before it is closed";
  f.Close();
  EXPECT_EQ(f.Written(), "unit U;\r\nend.");
  f.ForgetWritten();
  EXPECT_EQ(f.Written(), "");
  // Opening a file forgets what was written before.
  ScratchDir dir;
  f.RewriteInMemory("first");
  f.WriteLn("x");
  f.Close();
  f.Rewrite(dir / "y.txt");
  f.Close();
  EXPECT_EQ(f.Written(), "");
}

TEST(TextFileTest, FailuresRaiseAnErrorNamingTheFile) {
  ScratchDir dir;
  TextFile f;
  // Caught by hand rather than with EXPECT_THROW, because the message and the file name carried by
  // the error are checked as well.
  try {
    f.Reset(dir / "missing.h");
    FAIL() << "opening a missing file succeeded";
  } catch (const LumbIOError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found while opening " + (dir / "missing.h"));
    EXPECT_EQ(e.File(), dir / "missing.h");
  }
  // TryReset reports a file it cannot open by returning false, where Reset throws.
  EXPECT_FALSE(f.TryReset(dir / "missing.h"));
  EXPECT_FALSE(f.TryReset(dir.Path())) << "a folder is no text file";
  EXPECT_THROW(f.Rewrite(dir / "no-such-folder/x.txt"), LumbIOError);
  // The same object has been through several failed openings by now; each of them must have left
  // it closed for this to throw.
  EXPECT_THROW(f.Eof(), LumbIOError) << "reading a closed file";
  EXPECT_THROW(EraseFile(dir / "missing.h"), LumbIOError);

  // A device is no text file to write: refused as it is opened.
  try {
    f.Rewrite("/dev/full");
    FAIL() << "a device was opened for writing";
  } catch (const LumbIOError& e) {
    EXPECT_EQ(std::string(e.what()), "Is a device, not a regular file while creating /dev/full");
  }

  // A full disk (a file size limit here): the error surfaces at the latest
  // when the file is closed.
  const FileSizeLimit limit(4);
  ASSERT_TRUE(limit.Set());
  TextFile full;
  full.Rewrite(dir / "full.txt");
  // The 11 bytes of "some text" and its CR LF pass the limit, but buffering decides whether
  // WriteLn or Close notices. Both calls are therefore inside the try, and only the start of the
  // message is compared.
  try {
    full.WriteLn("some text");
    full.Close();
    ADD_FAILURE() << "writing to a full disk succeeded";
  } catch (const LumbIOError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Disk full while ", 0), 0u) << e.what();
    EXPECT_EQ(e.File(), dir / "full.txt");
  }
  // The failure must still release the file. ADD_FAILURE above, unlike FAIL, does not leave the
  // test, so this is checked in either case.
  EXPECT_FALSE(full.IsOpen());
}

// ---------------------------------------------------------------------------
// String helpers

ShortStr Apply(void (*helper)(ShortStr&), const std::string& text) {
  // The helpers change their argument in place; working on a local copy lets the tables state
  // plain input and output.
  ShortStr s(text);
  helper(s);
  return s;
}

TEST(StringHelperTest, UpperStrChangesOnlyAsciiLetters) {
  // "{" directly follows "z" in ASCII and so guards the upper end of the letter range; the bytes
  // above 127 must come through unchanged.
  EXPECT_EQ(Apply(UpperStr, "abz AZ_09 \xE9\xFF{").View(), "ABZ AZ_09 \xE9\xFF{");
}

TEST(StringHelperTest, TabsToSpacesKeepsTheLength) { EXPECT_EQ(Apply(TabsToSpaces, "\ta\t\tb\t").View(), " a  b "); }

TEST(StringHelperTest, Trimming) {
  struct Case {
    void (*helper)(ShortStr&);
    std::string in, out;
  };
  // Control characters count as blanks when trimming, but bytes from 128 up do not: compared as
  // signed char they would be negative and look like control characters. NormalizeSpaces drops the
  // space before a "*" when something follows it ("char *p" gives "char*p") and keeps it when the
  // star is last.
  const std::vector<Case> cases{
      {TrimLeading, "   ", " "},  // the last character stays
      {TrimLeading, "", ""},
      {TrimLeading, " \t\x01x ", "x "},
      {TrimLeading, "\xA0x", "\xA0x"},  // 160 is no blank
      {TrimTrailing, "   ", ""},
      {TrimTrailing, "x \t\x1F", "x"},
      {TrimTrailing, "x\xFF", "x\xFF"},
      {NormalizeSpaces, "   ", ""},
      {NormalizeSpaces, "  a   b  ", "a b"},
      {NormalizeSpaces, "char * p", "char* p"},
      {NormalizeSpaces, "char *", "char *"},
      {NormalizeSpaces, "char *p", "char*p"},
      {NormalizeSpaces, "a  **b", "a**b"},
      {NormalizeSpaces, "\ta\t b\t", "a\t b"},  // only spaces are collapsed
      {NormalizeSpaces, "\x80  \x81", "\x80 \x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.helper, c.in).View(), c.out) << "[" << c.in << "]";
}

TEST(StringHelperTest, ReaderRewritesPointerWords) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases{
      {"int (*fn)(int);", "int (*fn)(int);"},
      {"f(*)", "f(* )"},
      {"a PTR b PTR c", "a* b* c"},
      {"x STR y", "x* y"},
      {"a ptr b", "a ptr b"},  // case-sensitive
      {"(*(*x*)*)", "(*(*x* )* )"},
  };
  // The expected texts hold after both steps. FixPointerWords puts a space between "(" and "*",
  // which NormalizeSpaces takes out again when text follows the star; the space in "* )" stays.
  for (const Case& c : cases) {
    ShortStr s(c.in);
    FixPointerWords(s);
    NormalizeSpaces(s);
    EXPECT_EQ(s.View(), c.out) << c.in;
  }
  // An insertion at position 255 ends the loop: the pattern is gone.
  ShortStr edge(std::string(253, 'a') + "(*");
  // The space goes in at position 255 and pushes the "*" to 256, where it is cut off.
  FixPointerWords(edge);
  EXPECT_EQ(edge.View(), std::string(253, 'a') + "( ");
}

TEST(StringHelperTest, StripModifiersRemovesWholeWordsOnly) {
  struct Case {
    std::string in, out;
  };
  // A modifier goes only as a whole word, and "_" counts as part of a word, so "X_FAR" stays. The
  // blanks around a removed word go too: "CHAR FAR *" becomes "CHAR*". Repeated modifiers are all
  // removed, but if the first place where one is found lies inside a longer word, later ones stay
  // as well, as in "FARPROC FAR". Matching is case-sensitive.
  const std::vector<Case> cases{
      {"INT FAR PASCAL", "INT"},
      {"CHAR FAR *", "CHAR*"},
      {"STRUCT TAG", "TAG"},
      {"FARPROC", "FARPROC"},
      {"FARPROC FAR", "FARPROC FAR"},  // the first FAR decides
      {"INT NEARX", "INT NEARX"},
      {"WORD EXPORTS", "WORD EXPORTS"},
      {"HUGE", ""},
      {"X_FAR", "X_FAR"},
      {"UNSIGNED CHAR", "UNSIGNED CHAR"},
      {"FAR FAR FAR INT", "INT"},
      {"VOID FAR*", "VOID*"},
      {"LONG(FAR)", "LONG()"},  // "(" before the word and ")" after it do not protect it
      {"EXTERN STATIC VOLATILE SIGNED INT;", "INT;"},
      {"far int", "far int"},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(StripModifiers, c.in).View(), c.out) << c.in;
}

// Gives the text written for the type; rest, when passed, receives what the call left in its
// string argument.
std::string Converted(const std::string& type, bool dropLast, std::string* rest = nullptr) {
  ShortStr s(type);
  std::string out = Written([&](TextFile& f) { WriteConvertedType(f, s, dropLast); });
  if (rest) *rest = s.Str();
  return out;
}

TEST(StringHelperTest, WriteConvertedType) {
  struct Case {
    std::string in;
    bool dropLast;
    std::string out;
  };
  // An empty type is Integer, as C's implicit int. One trailing "*" or a leading LP, NP or P
  // becomes a Pascal "P" before the converted base: LPDWORD gives PLongInt. An unknown base keeps
  // its own name, so LPRECT gives PRECT, and "INT**" keeps its second star. With dropLast, an
  // unknown type is tried again without its last word: "INT X" gives Integer, "A B C" gives "A B".
  // A prefix is handled before that, so "LPSTR X" keeps its "X".
  const std::vector<Case> cases{
      {"", false, "Integer"},
      {"   ", false, "Integer"},
      {"CHAR *", false, "PChar"},
      {"INT*", false, "PInteger"},
      {"VOID**", false, "PPointer"},
      {"CHAR**", false, "PPChar"},
      {"INT**", false, "PINT*"},
      {"UNSIGNED CHAR *", false, "PByte"},
      {"TPOINT*", false, "PPoint"},
      {"HANDLE*", false, "PHandle"},
      {"LPDWORD", false, "PLongInt"},
      {"NPSTR", false, "PSTR"},
      {"PINT", false, "PInteger"},
      {"P", false, "P"},
      {"POINT", false, "POINT"},
      {"LPRECT", false, "PRECT"},
      {"LPVOID", false, "PVOID"},
      {"INT X", false, "INT X"},
      {"int", false, "int"},
      {"  UNSIGNED   LONG  ", false, "LongInt"},
      {"LONG DOUBLE", false, "Extended"},
      {"TTPOLYGONHEADER", false, "TPolygonHeader"},
      {"CTLtype", false, "TCtltype"},
      {"CTLTYPE", false, "CTLTYPE"},
      {"DDEAACK", false, "TDDEAck"},
      {"KANJISTRUCT", false, "TKanjiStruct"},
      {"INT X", true, "Integer"},
      {"FOO BAR", true, "FOO"},
      {"FOO", true, "FOO"},
      {"LPSTR X", true, "PSTR X"},
      {"UNSIGNED LONG X", true, "LongInt"},
      {"A B C", true, "A B"},       // one level only
      {"CHAR * X", true, "PChar"},  // normalized to "CHAR* X", then "CHAR*"
  };
  for (const Case& c : cases)
    EXPECT_EQ(Converted(c.in, c.dropLast), c.out) << c.in << (c.dropLast ? " (DropLast)" : "");
  // The string still reads "LPSTR" afterwards although "PChar" was written, so here the conversion
  // does not show in the argument.
  std::string rest;
  EXPECT_EQ(Converted("LPSTR", false, &rest), "PChar");
  EXPECT_EQ(rest, "LPSTR");
}

TEST(StringHelperTest, WriteParamModifier) {
  struct Case {
    std::string in, written, rest;
  };
  // The word "const" is looked for anywhere, even inside a longer word, so "myconst x" writes
  // "const " and leaves "my x". It takes precedence over "&": "const int &r" keeps its "&", while
  // "int &x" loses it and writes "var ". What remains also has its spaces normalized.
  const std::vector<Case> cases{
      {"const char *s", "const ", "char*s"}, {"int &x", "var ", "int x"},
      {"const*p", "const ", "*p"},           {"char c", "", "char c"},
      {"myconst x", "const ", "my x"},       {"CONST char c", "", "CONST char c"},
      {"const int &r", "const ", "int &r"},  {"  int   c  ", "", "int c"},
  };
  for (const Case& c : cases) {
    ShortStr s(c.in);
    EXPECT_EQ(Written([&](TextFile& f) { WriteParamModifier(f, s); }), c.written) << c.in;
    EXPECT_EQ(s.View(), c.rest) << c.in;
  }
}

TEST(TypeTableTest, QuirkyRowsAndModifierOrder) {
  // Sizes and positions are pinned on purpose: adding, removing or moving a row must be followed
  // by a change here.
  EXPECT_EQ(TypeTable.size(), 103u);
  EXPECT_STREQ(TypeTable[0].CName, "INT");
  // Mixed case in the table itself, which is why "CTLtype" is converted above and "CTLTYPE" is
  // not.
  EXPECT_STREQ(TypeTable[95].CName, "CTLtype");
  EXPECT_STREQ(TypeTable[102].PascalName, "TKanjiStruct");
  EXPECT_EQ(ModifierTable.size(), 19u);
  // EXTERN is listed twice, at 7 and 13; dropping either entry would shift those after it and
  // change the size.
  EXPECT_STREQ(ModifierTable[7], "EXTERN");
  EXPECT_STREQ(ModifierTable[13], "EXTERN");
  EXPECT_STREQ(ModifierTable[18], "STRUCT");
  // Every name fits the width it is stored in.
  for (const TypeRow& row : TypeTable) {
    EXPECT_LE(std::string(row.CName).size(), 22u);
    EXPECT_LE(std::string(row.PascalName).size(), 23u);
  }
}

}  // namespace
