// ConvertHeader: names, the overwrite question, results 0 to 2, the opening
// text, the working files and what a failed conversion leaves behind.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "LumbPars.h"
#include "LumbTestSupport.h"
#include "filebytes.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

using Files = std::vector<std::string>;

// An engine whose overwrite question is answered by `answer` and counted.
struct ScriptedEngine {
  explicit ScriptedEngine(OverwriteAnswer a = OverwriteAnswer::Yes) : answer(a) {
    engine.Clock = FixedClock;
    engine.AskOverwrite = [this](std::string_view text, std::string_view caption) {
      ++questions;
      lastText = std::string(text);
      lastCaption = std::string(caption);
      return answer;
    };
  }
  LumbEngine engine;
  OverwriteAnswer answer;
  int questions = 0;
  std::string lastText, lastCaption;
};

std::vector<std::string> Lines(const std::string& path) { return SplitCrLf(ReadBytes(path)); }

const std::string SmallHeader = "int a;\n__ORVEN_LUMBRIK_STOP\n{ kept }\n__ORVEN_LUMBRIK_START\n";

TEST(ConvertHeaderTest, UnitNameAndFileNames) {
  struct Case {
    const char* name;
    Files present;       // files made before the conversion (each a small header)
    std::string chosen;  // the file name given to ConvertHeader
    std::uint16_t result;
    std::string firstLine;  // of the unit, when converted
    Files after;
  };
  const std::vector<Case> cases{
      {"dotted name", {"MY.h"}, "my.types.h", 0, "unit MY;", {"MY.PAS", "MY.h"}},
      {"dotted name without header", {"my.types.h"}, "my.types.h", 1, "", {"my.types.h"}},
      {"any extension", {"WND.h"}, "wnd.pas", 0, "unit WND;", {"WND.PAS", "WND.h"}},
      {"any extension without header", {}, "wnd.pas", 1, "", {}},
      {"lower case found regardless of case",
       {"winsock.h"},
       "winsock.h",
       0,
       "unit WINSOCK;",
       {"WINSOCK.PAS", "winsock.h"}},
      {"mixed case header", {"ZLib.H"}, "zlib.h", 0, "unit ZLIB;", {"ZLIB.PAS", "ZLib.H"}},
      {"name starting with a dot", {".h"}, ".profile.h", 0, "unit ;", {".PAS", ".h"}},
      {"no header of that name", {"other.h"}, "zlib.h", 1, "", {"other.h"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const auto& f : c.present) WriteBytes(dir / f, SmallHeader);
    ScriptedEngine s;
    EXPECT_EQ(s.engine.ConvertHeader(dir / c.chosen, false), c.result) << c.name;
    EXPECT_EQ(dir.Files(), c.after) << c.name;
    EXPECT_EQ(s.questions, 0) << c.name;
    if (c.result == 0) {
      const Files unit = Lines(dir / c.after.front());
      ASSERT_FALSE(unit.empty()) << c.name;
      EXPECT_EQ(unit.front(), c.firstLine) << c.name;
    }
  }
}

TEST(ConvertHeaderTest, HeadersDifferingOnlyInCaseAreEachReadWhenChosen) {
  ScratchDir dir;
  WriteBytes(dir / "ZLIB.h", "__ORVEN_LUMBRIK_STOP\nfrom ZLIB.h\n");
  WriteBytes(dir / "zlib.h", "__ORVEN_LUMBRIK_STOP\nfrom zlib.h\n");
  ScriptedEngine s;
  // The chosen file is read, whichever spelling; both give the unit ZLIB.
  for (const std::string chosen : {"zlib.h", "ZLIB.h"}) {
    s.answer = OverwriteAnswer::Yes;
    ASSERT_EQ(s.engine.ConvertHeader(dir / chosen, true), 0) << chosen;
    const std::string unit = ReadBytes(dir / "ZLIB.PAS");
    EXPECT_NE(unit.find("from " + chosen + "\r\n"), std::string::npos) << chosen;
    EXPECT_EQ(unit.find(chosen == "zlib.h" ? "from ZLIB.h" : "from zlib.h"), std::string::npos) << chosen;
  }
  // A name that is neither falls back to the exact spelling NAME.h.
  ASSERT_EQ(s.engine.ConvertHeader(dir / "Zlib.types.h", true), 0);
  EXPECT_NE(ReadBytes(dir / "ZLIB.PAS").find("from ZLIB.h\r\n"), std::string::npos);
}

TEST(ConvertHeaderTest, UnitFileForNamesTheUnitTheConversionWrites) {
  ScratchDir dir;
  WriteBytes(dir / "winsock.h", SmallHeader);
  EXPECT_EQ(UnitFileFor(dir / "winsock.h"), dir / "WINSOCK.PAS");
  ScriptedEngine s;
  ASSERT_EQ(s.engine.ConvertHeader(dir / "winsock.h", false), 0);
  EXPECT_EQ(UnitFileFor(dir / "winsock.h"), dir / "WINSOCK.PAS");
  // An existing unit keeps its own spelling, and the conversion replaces it.
  ScratchDir other;
  WriteBytes(other / "zlib.h", SmallHeader);
  WriteBytes(other / "Zlib.pas", "old\r\n");
  EXPECT_EQ(UnitFileFor(other / "zlib.h"), other / "Zlib.pas");
  EXPECT_EQ(UnitFileFor(other / "zlib.types.h"), other / "Zlib.pas");
  EXPECT_EQ(UnitFileFor("plain.h"), "PLAIN.PAS");
}

TEST(ConvertHeaderTest, RelativeFileNameUsesTheCurrentFolder) {
  ScratchDir dir;
  WriteBytes(dir / "rel.h", SmallHeader);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  ScriptedEngine s;
  const auto result = s.engine.ConvertHeader("rel.h", false);
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir.Files(), (Files{"REL.PAS", "rel.h"}));
  // PATH is empty: the line that names the header holds no folder.
  const Files unit = Lines(dir / "REL.PAS");
  EXPECT_NE(std::find(unit.begin(), unit.end(), "{=> REL.H <=}"), unit.end());
}

TEST(ConvertHeaderTest, ExistingUnitIsReplacedOnlyAfterYes) {
  const std::string oldUnit = "unit ZLIB; { hand-made }\r\nend.\r\n";
  struct Case {
    OverwriteAnswer answer;
    const char* existing;
    std::uint16_t result;
  };
  for (const Case& c : {Case{OverwriteAnswer::No, "zlib.pas", 2}, Case{OverwriteAnswer::Cancel, "ZLIB.PAS", 2},
                        Case{OverwriteAnswer::Yes, "zlib.pas", 0}, Case{OverwriteAnswer::Yes, "Zlib.Pas", 0}}) {
    ScratchDir dir;
    WriteBytes(dir / "zlib.h", SmallHeader);
    WriteBytes(dir / c.existing, oldUnit);
    ScriptedEngine s(c.answer);
    EXPECT_EQ(s.engine.ConvertHeader(dir / "zlib.h", false), c.result) << c.existing;
    EXPECT_EQ(s.questions, 1);
    EXPECT_EQ(s.lastText, "Do you wish to overwrite the existing PAS file?");
    EXPECT_EQ(s.lastCaption, "Overwrite PAS file?");
    // The replaced unit keeps its own name; no second unit appears.
    Files expected{c.existing, "zlib.h"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Files(), expected) << c.existing;
    if (c.result == 2) {
      EXPECT_EQ(ReadBytes(dir / c.existing), oldUnit) << "kept byte for byte";
      EXPECT_FALSE(s.engine.HeaderFile.IsOpen());
    } else {
      EXPECT_EQ(Lines(dir / c.existing).front(), "unit ZLIB;");
    }
  }

  // Without anybody to ask, an existing unit is kept.
  ScratchDir dir;
  WriteBytes(dir / "zlib.h", SmallHeader);
  WriteBytes(dir / "zlib.pas", oldUnit);
  LumbEngine silent;
  EXPECT_EQ(silent.ConvertHeader(dir / "zlib.h", false), 2);
  EXPECT_EQ(ReadBytes(dir / "zlib.pas"), oldUnit);
}

TEST(ConvertHeaderTest, UnreadableHeaderGivesResult1WithoutAQuestion) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "DIR.h");
  WriteBytes(dir / "DIR.pas", "old");
  ScriptedEngine s;
  EXPECT_EQ(s.engine.ConvertHeader(dir / "dir.h", false), 1);
  EXPECT_EQ(s.questions, 0);
  EXPECT_EQ(dir.Files(), (Files{"DIR.h", "DIR.pas"}));
}

// The opening text as WriteUnitHeader leaves it in NAME.~PA.
Files OpeningText(const ClockReading& clock) {
  ScratchDir dir;
  WriteBytes(dir / "sample.h", "");
  LumbEngine e;
  e.Clock = [clock] { return clock; };
  e.StartConversion(dir / "sample.h", false);
  EXPECT_TRUE(e.OpenConversionFiles());
  e.WriteUnitHeader();
  EXPECT_TRUE(Exists(dir / "SAMPLE.~$$"));
  EXPECT_TRUE(Exists(dir / "SAMPLE.$$$"));
  e.Output.Close();
  Files lines = Lines(dir / "SAMPLE.~PA");
  e.AbandonConversion();
  return lines;
}

TEST(ConvertHeaderTest, OpeningTextWithAFixedClock) {
  const Files lines = OpeningText({"12/17/2026", "20:04:16"});
  const std::string stars = "{" + std::string(74, '*') + "}";
  const std::string box = "{" + std::string(74, ' ') + "}";
  ASSERT_EQ(lines.size(), 20u);
  const Files fixed{"unit SAMPLE;", stars, box,
                    "{    This C DLL header file first (automatic) conversion generated by:     }"};
  EXPECT_EQ(Files(lines.begin(), lines.begin() + 4), fixed);
  for (int banner : {4, 5}) {
    EXPECT_EQ(lines[banner].size(), 76u) << lines[banner];
    EXPECT_EQ(lines[banner].substr(0, 5), "{    ");
    EXPECT_EQ(lines[banner].back(), '}');
  }
  EXPECT_NE(lines[4].find("GUILumbrik"), std::string::npos) << "names this converter";
  EXPECT_NE(lines[4].find("1.0"), std::string::npos) << "and its version";
  EXPECT_EQ(lines[6], box);
  EXPECT_EQ(lines[7], "{    Generated Date: 12/17/2026" + std::string(44, ' ') + "}");
  EXPECT_EQ(lines[8], "{    Generated Time: 20:04:16" + std::string(46, ' ') + "}");
  EXPECT_EQ(lines[7].size(), 76u);
  EXPECT_EQ(lines[8].size(), 76u);
  EXPECT_EQ(Files(lines.begin() + 9, lines.end()),
            (Files{box, stars, "", "interface", "uses", "{$IFDEF WIN32}", "  Windows;", "{$ELSE}",
                   "  Wintypes, WinProcs;", "{$ENDIF}", ""}));
}

TEST(ConvertHeaderTest, DateAndTimeFieldsPadButNeverCut) {
  const Files shortDate = OpeningText({"1/2/26x", "08:04:16 PM"});
  EXPECT_EQ(shortDate[7], "{    Generated Date:    1/2/26x" + std::string(44, ' ') + "}");
  EXPECT_EQ(shortDate[7].size(), 76u);
  EXPECT_EQ(shortDate[8], "{    Generated Time: 08:04:16 PM" + std::string(46, ' ') + "}");
  EXPECT_EQ(shortDate[8].size(), 79u);
  const Files longDate = OpeningText({"Thursday, 17 December 2026", "1:02"});
  EXPECT_EQ(longDate[7], "{    Generated Date: Thursday, 17 December 2026" + std::string(44, ' ') + "}");
  EXPECT_EQ(longDate[8], "{    Generated Time:     1:02" + std::string(46, ' ') + "}");
}

TEST(ConvertHeaderTest, CompletedConversionLeavesOnlyHeaderAndUnit) {
  ScratchDir dir;
  WriteBytes(dir / "sample.h", SmallHeader + "/* unclosed\n");
  ScriptedEngine s;
  ASSERT_EQ(s.engine.ConvertHeader(dir / "sample.h", true), 0);
  EXPECT_EQ(dir.Files(), (Files{"SAMPLE.PAS", "sample.h"}));
  for (TextFile* f : {&s.engine.HeaderFile, &s.engine.NamesFile, &s.engine.TempFile, &s.engine.Output, &s.engine.Input})
    EXPECT_FALSE(f->IsOpen());
  const Files unit = Lines(dir / "SAMPLE.PAS");
  EXPECT_EQ(unit.front(), "unit SAMPLE;");
  EXPECT_EQ(unit.back(), "end.");
  EXPECT_NE(std::find(unit.begin(), unit.end(), "{ kept }"), unit.end());

  // Converting it again with the same engine (Yes) gives the same unit,
  // although the first conversion ended inside a comment.
  const std::string first = ReadBytes(dir / "SAMPLE.PAS");
  ASSERT_EQ(s.engine.ConvertHeader(dir / "sample.h", true), 0);
  EXPECT_EQ(s.questions, 1);
  EXPECT_EQ(ReadBytes(dir / "SAMPLE.PAS"), first);
}

// A leading UTF-8 byte-order mark belongs to the file, not to its first
// line: a header that begins with one converts to the unit of the same
// header without it, whatever that first line is.
TEST(ConvertHeaderTest, ALeadingByteOrderMarkIsNotText) {
  const std::string mark = "\xEF\xBB\xBF";
  const Files headers = {
      "int __stdcall FirstF(int a);\r\n",
      "/* Routines of the DLL */\r\nint Close(int handle);\r\n",
      "// one routine\nvoid Reset();\n",
      "#define MAX_NAME 32\n",
      "__ORVEN_LUMBRIK_STOP\n{ kept }\n__ORVEN_LUMBRIK_START\nint a;\n",
      "",
  };
  // The unit of `header`, always converted under one name in one folder, so
  // that two units differ in nothing but what the mark changed.
  ScratchDir dir;
  auto unit = [&dir](const std::string& header, bool explicitStyle) {
    WriteBytes(dir / "first.h", header);
    std::filesystem::remove(dir / "FIRST.PAS");
    ScriptedEngine s;
    if (s.engine.ConvertHeader(dir / "first.h", explicitStyle) != 0) return std::string("<not converted>");
    return ReadBytes(dir / "FIRST.PAS");
  };
  for (const std::string& header : headers) {
    for (bool explicitStyle : {false, true}) {
      SCOPED_TRACE(header + (explicitStyle ? " (explicit)" : " (implicit)"));
      const std::string plain = unit(header, explicitStyle);
      EXPECT_EQ(plain.find(mark), std::string::npos);
      EXPECT_EQ(unit(mark + header, explicitStyle), plain);
    }
  }
  // Only the mark that begins the file is the file's: a second one is text.
  EXPECT_NE(unit(mark + mark + "int FirstF(int a);\n", false).find(mark), std::string::npos);
}

TEST(ConvertHeaderTest, AnonymousEnumCounterCountsOnAcrossConversions) {
  ScratchDir dir;
  WriteBytes(dir / "colors.h", "typedef enum { RED, GREEN } COLORS;\n");
  ScriptedEngine s;
  // The enumeration keeps its placeholder, which shows the counter.
  auto placeholder = [&dir] {
    for (const std::string& line : Lines(dir / "COLORS.PAS"))
      if (line.rfind("  _", 0) == 0) return line;
    return std::string("<none>");
  };
  ASSERT_EQ(s.engine.ConvertHeader(dir / "colors.h", false), 0);
  EXPECT_EQ(placeholder(), "  _1 = (");
  ASSERT_EQ(s.engine.ConvertHeader(dir / "colors.h", true), 0);
  EXPECT_EQ(placeholder(), "  _2 = (");
  ScriptedEngine fresh;
  ASSERT_EQ(fresh.engine.ConvertHeader(dir / "colors.h", false), 0);
  EXPECT_EQ(placeholder(), "  _1 = (");
}

TEST(ConvertHeaderTest, PathsLongerThan255CharactersWork) {
  ScratchDir dir;
  std::string folder = dir.Path();
  for (int i = 0; i < 4; ++i) {
    folder += std::string(90, static_cast<char>('a' + i)) + "/";
    std::filesystem::create_directory(folder);
  }
  ASSERT_GT(folder.size(), 300u);
  WriteBytes(folder + "deep.h", SmallHeader);
  ScriptedEngine s;
  ASSERT_EQ(s.engine.ConvertHeader(folder + "deep.h", false), 0);
  // PATH is the whole folder: the working files came and went there.
  std::vector<std::string> inFolder;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    inFolder.push_back(entry.path().filename().string());
  std::sort(inFolder.begin(), inFolder.end());
  EXPECT_EQ(inFolder, (Files{"DEEP.PAS", "deep.h"}));
  EXPECT_EQ(Lines(folder + "DEEP.PAS").front(), "unit DEEP;");
}

// The post-pass reads the unit text in lines of at most 255 characters, so
// the line that names the header must fit in them: cut, it would lose its
// closing "<=}" and leave the rest of the unit inside a comment.
TEST(ConvertHeaderTest, HeaderMarkerLineOfALongPathStaysClosed) {
  ScratchDir dir;
  std::string folder = dir.Path();
  for (int i = 0; i < 3; ++i) {
    folder += std::string(90, static_cast<char>('a' + i)) + "/";
    std::filesystem::create_directory(folder);
  }
  WriteBytes(folder + "deep.h", "int f(int a);\n");
  ScriptedEngine s;
  ASSERT_EQ(s.engine.ConvertHeader(folder + "deep.h", false), 0);
  const std::string fullName = folder + "DEEP.H";
  ASSERT_GT(fullName.size() + 8, 255u);
  const Files unit = Lines(folder + "DEEP.PAS");
  const auto marker =
      std::find_if(unit.begin(), unit.end(), [](const std::string& l) { return l.rfind("{=> ", 0) == 0; });
  ASSERT_NE(marker, unit.end());
  EXPECT_EQ(*marker, "{=> ..." + fullName.substr(fullName.size() - 244) + " <=}");
  EXPECT_EQ(marker->size(), 255u);
  EXPECT_NE(
      std::find(unit.begin(), unit.end(), "function f(a: Integer): Integer cdecl  {$IFDEF WIN32} stdcall {$ENDIF}; "),
      unit.end());

  // A path that fits is written whole.
  ScratchDir near;
  const std::string fits = near.Path() + std::string(255 - 14 - 1 - near.Path().size(), 'n') + "/";
  std::filesystem::create_directory(fits);
  WriteBytes(fits + "deep.h", "int f(int a);\n");
  ScriptedEngine t;
  ASSERT_EQ(t.engine.ConvertHeader(fits + "deep.h", false), 0);
  const Files whole = Lines(fits + "DEEP.PAS");
  const std::string expected = "{=> " + fits + "DEEP.H <=}";
  EXPECT_EQ(expected.size(), 255u);
  EXPECT_NE(std::find(whole.begin(), whole.end(), expected), whole.end());
}

// Header lines longer than 255 bytes are cut, and the engine names
// them. A UTF-8 header is cut before a character the cut would split; a
// single-byte header keeps exactly its first 255 bytes.
TEST(ConvertHeaderTest, LongLinesAreCutWholeCharactersAndNamed) {
  const std::string as(242, 'a');
  struct Case {
    const char* name;
    std::string header;
    std::string inUnit;  // a line the unit holds
    std::vector<std::int32_t> cut;
  };
  const std::vector<Case> cases{
      // 252 bytes, then "é" fits and the second "é" would be split.
      {"UTF-8",
       "int a; /* " + as + "\xC3\xA9\xC3\xA9 and more */\nint after(int z);\n",
       "{- " + as + "\xC3\xA9 }",
       {1}},
      // The same bytes read as Latin-1 (a lone 0xE9 makes the file single-byte):
      // cut after the 255th byte, as always.
      {"single-byte",
       "int a; /* " + as + "\xC3\xA9\xC3\xA9 and more */\n/* caf\xE9 */\n" + std::string(300, 'b') + "\n",
       "{- " + as + "\xC3\xA9\xC3 }",
       {1, 3}},
      {"255 bytes are not cut", "int g; /* " + as + " */\n", "", {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteBytes(dir / "long.h", c.header);
    ScriptedEngine s;
    ASSERT_EQ(s.engine.ConvertHeader(dir / "long.h", false), 0) << c.name;
    const Files unit = Lines(dir / "LONG.PAS");
    if (!c.inUnit.empty()) {
      EXPECT_NE(std::find(unit.begin(), unit.end(), c.inUnit), unit.end()) << c.name;
    }
    EXPECT_EQ(s.engine.CutLines(), c.cut) << c.name;
    EXPECT_EQ(s.engine.HeaderRead(), dir / "long.h") << c.name;
  }
}

// Property: whatever the engine cuts in a UTF-8 header (long comments,
// constants with long strings, prototypes with long comments, comments over
// several lines), the unit is UTF-8, and the cut lines are the long ones.
TEST(ConvertHeaderTest, UnitsOfUtf8HeadersWithLongLinesAreUtf8) {
  std::mt19937 random(29);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* words[] = {
      "\xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xBC",    "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\x9F", "word", "x",
      "and",      "na\xC3\xAFve",     "\xE6\x97\xA5"};
  auto text = [&](std::size_t bytes) {
    std::string t = words[pick(11)];
    while (t.size() < bytes) t += std::string(" ") + words[pick(11)];
    return t;
  };
  const std::size_t lengths[] = {10, 100, 240, 250, 253, 254, 255, 256, 258, 300, 1000};
  for (int h = 0; h < 40; ++h) {
    std::string header;
    std::vector<std::int32_t> longLines;
    std::int32_t lineNo = 0;
    auto add = [&](const std::string& line) {
      header += line + (h % 2 ? "\r\n" : "\n");
      if (line.size() > 255)
        longLines.push_back(++lineNo);
      else
        ++lineNo;
    };
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(i);
      const std::string t = text(lengths[pick(11)]);
      switch (pick(7)) {
        case 0: add("/* " + t + " */"); break;
        case 1: add("// " + t); break;
        case 2: add("#define NAME" + n + " \"" + t + "\""); break;
        case 3: add("int f" + n + "(int a, char *b); /* " + t + " */"); break;
        case 4: add("#define V" + n + " " + n + " // " + t); break;
        case 5: add("typedef struct { int a; /* " + t + " */ } T" + n + ";"); break;
        default: add("/* " + t); add(text(lengths[pick(11)]) + " */");
      }
    }
    add("int after(int z);");
    ASSERT_TRUE(IsUtf8(header));
    ScratchDir dir;
    WriteBytes(dir / "u.h", header);
    for (bool explicitStyle : {false, true}) {
      ScriptedEngine s;
      ASSERT_EQ(s.engine.ConvertHeader(dir / "u.h", explicitStyle), 0);
      const std::string unit = ReadBytes(dir / "U.PAS");
      EXPECT_TRUE(IsUtf8(unit)) << "header " << h << ":\n" << header;
      EXPECT_EQ(s.engine.CutLines(), longLines) << "header " << h;
    }
  }
}

// The header's name in the unit keeps only its end when the folder is deep;
// in a UTF-8 header that end starts at a character.
TEST(ConvertHeaderTest, ALongUtf8FolderNameIsShortenedAtACharacter) {
  for (int pad = 0; pad < 3; ++pad) {
    ScratchDir dir;
    std::string folder = dir.Path() + std::string(static_cast<std::size_t>(pad), 'p');
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 30; ++c) folder += "\xE2\x82\xAC";  // the euro sign, three bytes
      folder += "/";
      std::filesystem::create_directories(folder);
    }
    WriteBytes(folder + "deep.h", "/* caf\xC3\xA9 */\nint f(int a);\n");
    ScriptedEngine s;
    ASSERT_EQ(s.engine.ConvertHeader(folder + "deep.h", false), 0);
    EXPECT_TRUE(IsUtf8(ReadBytes(folder + "DEEP.PAS"))) << "pad " << pad;
  }
}

TEST(ConvertHeaderTest, FailedWriteKeepsTheOldUnitAndRemovesWorkingFiles) {
  ScratchDir dir;
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "int declaration_number_" + std::to_string(i) + ";\n";
  WriteBytes(dir / "big.h", big);
  const std::string oldUnit = "unit BIG; { the old one }\r\n";
  WriteBytes(dir / "BIG.PAS", oldUnit);
  ScriptedEngine s(OverwriteAnswer::Yes);

  {
    const FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Set());
    try {
      s.engine.ConvertHeader(dir / "big.h", false);
      ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const LumbIOError& e) {
      EXPECT_EQ(std::string(e.what()), "Disk full while writing " + (dir / "BIG.$$$"));
      EXPECT_EQ(e.File(), dir / "BIG.$$$");
    }
  }
  EXPECT_EQ(ReadBytes(dir / "BIG.PAS"), oldUnit);
  EXPECT_EQ(dir.Files(), (Files{"BIG.PAS", "big.h"}));

  // The engine is ready for the next conversion.
  ASSERT_EQ(s.engine.ConvertHeader(dir / "big.h", false), 0);
  EXPECT_EQ(Lines(dir / "BIG.PAS").front(), "unit BIG;");
  EXPECT_EQ(dir.Files(), (Files{"BIG.PAS", "big.h"}));
}

TEST(ConvertHeaderTest, FailuresAtEachHandoverCleanUp) {
  // A folder in the way of a working file or of the unit makes that step
  // fail: early (creating NAME.$$$) or at the very end (putting the unit in
  // place). Either way nothing of the conversion is left, and what was there
  // before stays.
  struct Case {
    const char* blocker;
    const char* message;
  };
  for (const Case& c :
       {Case{"T.$$$", "File access denied while creating "}, Case{"T.~$$", "File access denied while creating "},
        Case{"T.~PA", "File access denied while creating "}, Case{"T.PAS", "File access denied while replacing "}}) {
    ScratchDir dir;
    WriteBytes(dir / "t.h", SmallHeader);
    std::filesystem::create_directory(dir / c.blocker);
    WriteBytes((dir / c.blocker) + "/inside", "x");
    ScriptedEngine s;
    try {
      s.engine.ConvertHeader(dir / "t.h", false);
      ADD_FAILURE() << c.blocker << ": no error";
    } catch (const LumbIOError& e) {
      EXPECT_EQ(std::string(e.what()), c.message + (dir / c.blocker)) << c.blocker;
    }
    EXPECT_EQ(dir.Files(), (Files{c.blocker, "t.h"})) << c.blocker;
    EXPECT_EQ(ReadBytes((dir / c.blocker) + "/inside"), "x");
    for (TextFile* f :
         {&s.engine.HeaderFile, &s.engine.NamesFile, &s.engine.TempFile, &s.engine.Output, &s.engine.Input})
      EXPECT_FALSE(f->IsOpen()) << c.blocker;
  }
}

// A named pipe, a device or a loop of links where the engine writes a
// working file or the unit: refused with the reason in words, without
// waiting for a pipe's other end; an existing unit of that kind is refused
// before the question is asked and before anything is converted.
TEST(ConvertHeaderTest, SpecialFilesInTheWayAreRefusedWithTheirReason) {
  const std::string pipe = "Is a named pipe, not a regular file";
  const std::string device = "Is a device, not a regular file";
  struct Case {
    std::string blocker;
    char kind;  // 'p' a named pipe, 'c' a device, 'l' a loop of links with BLOCKER.loop
    std::string message;
  };
  std::vector<Case> cases = {
      {"Y.~PA", 'p', pipe + " while creating "},
      {"Y.$$$", 'p', pipe + " while creating "},
      {"y.pas", 'p', pipe + " while replacing "},
      {"y.pas", 'l', "Too many levels of symbolic links while replacing "},
      {"Y.$$$", 'l', "Too many levels of symbolic links while creating "},
  };
  if (geteuid() == 0) {  // nodes of the same device as /dev/null
    cases.push_back({"Y.~$$", 'c', device + " while creating "});
    cases.push_back({"Y.PAS", 'c', device + " while replacing "});
  } else {
    std::cout << "[ SKIPPED  ] the device cases: making a device node needs root\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocker + " " + c.kind);
    ScratchDir dir;
    WriteBytes(dir / "y.h", SmallHeader);
    const std::string blocker = dir / c.blocker;
    Files left = {c.blocker, "y.h"};
    if (c.kind == 'p') {
      ASSERT_EQ(mkfifo(blocker.c_str(), 0644), 0);
    }
    if (c.kind == 'c') {
      ASSERT_EQ(mknod(blocker.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    if (c.kind == 'l') {
      std::filesystem::create_symlink(c.blocker + ".loop", blocker);
      std::filesystem::create_symlink(c.blocker, blocker + ".loop");
      left = {c.blocker, c.blocker + ".loop", "y.h"};
    }
    const std::string seen = InChild([&] {
      ScriptedEngine s;
      try {
        s.engine.ConvertHeader(dir / "y.h", false);
        return std::string("converted");
      } catch (const LumbIOError& e) {
        return std::string(e.what()) + " (" + std::to_string(s.questions) + " questions)";
      }
    });
    EXPECT_EQ(seen, c.message + blocker + " (0 questions)");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.Files(), left);
    struct stat st {};
    ASSERT_EQ(lstat(blocker.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind == 'p' ? S_IFIFO : c.kind == 'c' ? S_IFCHR : S_IFLNK);
    EXPECT_EQ(ReadBytes(dir / "y.h"), SmallHeader);
  }
}

}  // namespace
