// The import section in both styles and the section grouping post-pass,
// each run on text the test gives: the names file for the first, the
// unit text NAME.~PA for the second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumbPass2Support.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

// The import section written for the names file `names`.
std::string RunImports(const std::string& names, bool explicitStyle) {
  ScratchDir dir;
  LumbEngine e;
  StartEmptyConversion(e, dir, explicitStyle);
  e.NamesFile.Write(names);
  e.HeaderFile.Close();
  if (explicitStyle)
    e.WriteExplicitImports();
  else
    e.WriteImplicitImports();
  e.Output.Close();
  const std::string text = LinesFrom(ReadBytes(dir / "T.~PA"), OpeningTextLines);
  e.AbandonConversion();
  return text;
}

const std::vector<std::string> LoaderHead = {
    "",
    "var",
    "  DLLLoaded: Boolean { is DLL (dynamically) loaded already? }",
    "    {$IFDEF WIN32} = False; {$ENDIF}",
    "",
    "implementation",
    "",
    "var",
    "  SaveExit: pointer;",
    "  DLLHandle: THandle;",
    "{$IFNDEF MSDOS}",
    "  ErrorMode: Integer;",
    "{$ENDIF}",
    "",
    "  procedure NewExit; far;",
    "  begin",
    "    ExitProc := SaveExit;",
    "    FreeLibrary(DLLHandle)",
    "  end {NewExit};",
    "",
    "procedure LoadDLL;",
    "begin",
    "  if DLLLoaded then Exit;",
    "{$IFNDEF MSDOS}",
    "  ErrorMode := SetErrorMode($8000{SEM_NoOpenFileErrorBox});",
    "{$ENDIF}",
    "  DLLHandle := LoadLibrary('T.DLL');",
    "  if DLLHandle >= 32 then",
    "  begin",
    "    DLLLoaded := True;",
    "    SaveExit := ExitProc;",
    "    ExitProc := @NewExit;",
};
const std::vector<std::string> LoaderTail = {
    "  end",
    "  else",
    "  begin",
    "    DLLLoaded := False;",
    "    { Error: T.DLL could not be loaded !! }",
    "  end;",
    "{$IFNDEF MSDOS}",
    "  SetErrorMode(ErrorMode)",
    "{$ENDIF}",
    "end {LoadDLL};",
    "",
    "begin",
    "  LoadDLL;",
};

TEST(ImportSectionTest, ImplicitStyle) {
  EXPECT_EQ(RunImports("", false), "\r\nimplementation\r\n\r\n\r\n");
  // Empty lines of the names file leave no trace; the order is kept.
  EXPECT_EQ(RunImports("function Open\r\n\r\nprocedure Close\r\n", false),
            "\r\nimplementation\r\n\r\n"
            "function Open; external 'T.DLL';\r\n"
            "procedure Close; external 'T.DLL';\r\n\r\n");
}

TEST(ImportSectionTest, ExplicitStyle) {
  EXPECT_EQ(RunImports("", true), CrLf(LoaderHead) + CrLf(LoaderTail));
  EXPECT_EQ(RunImports("Open\r\n\r\nmyClose\r\n", true),
            CrLf(LoaderHead) +
                CrLf({"    @Open := GetProcAddress(DLLHandle,'Open');", "  {$IFDEF WIN32}", "    Assert(@Open <> nil);",
                      "  {$ENDIF}", "    @myClose := GetProcAddress(DLLHandle,'myClose');", "  {$IFDEF WIN32}",
                      "    Assert(@myClose <> nil);", "  {$ENDIF}"}) +
                CrLf(LoaderTail));
}

TEST(ImportSectionTest, NamesLineIsCutAt255Characters) {
  const std::string name255 = "f" + std::string(254, 'x');
  EXPECT_EQ(
      RunImports(name255 + "\r\n" + name255 + "yz\r\n", false),
      "\r\nimplementation\r\n\r\n" + name255 + "; external 'T.DLL';\r\n" + name255 + "; external 'T.DLL';\r\n\r\n");
}

// The unit NAME.PAS made by the post-pass from the given lines of NAME.~PA
// (after the opening text), without its last line "end.".
std::string RunPostPass(const std::string& unitText, bool explicitStyle) {
  ScratchDir dir;
  LumbEngine e;
  StartEmptyConversion(e, dir, explicitStyle);
  e.HeaderFile.Close();
  e.Output.Write(unitText);
  e.SectionPass();
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"T.PAS", "T.h"})) << "working files left behind";
  std::vector<std::string> lines = SplitCrLf(LinesFrom(ReadBytes(dir / "T.PAS"), OpeningTextLines));
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return {};
  EXPECT_EQ(lines.back(), "end.");
  lines.pop_back();
  return CrLf(lines);
}

struct Case {
  const char* name;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

void ExpectCases(const std::vector<Case>& cases, bool explicitStyle) {
  for (const Case& c : cases)
    EXPECT_EQ(RunPostPass(CrLf(c.in), explicitStyle), CrLf(c.out))
        << c.name << (explicitStyle ? " (explicit)" : " (implicit)");
}

TEST(SectionPassTest, PointerAndBoundsRules) {
  const std::vector<Case> cases = {
      {"continued parameter keeps its blanks",
       {"                     lpRect: PRECT; "},
       {"                     var lpRect: RECT; "}},
      {"only the first pointer of a line",
       {"function F(hWnd: PHWND; x: PINT); "},
       {"function F(var hWnd: HWND; x: PINT); "}},
      {"PChar anywhere blocks the rule", {"  (s: PChar; p: PRECT)"}, {"  (s: PChar; p: PRECT)"}},
      {"Pointer anywhere blocks the rule", {"  (p: PRECT): Pointer"}, {"  (p: PRECT): Pointer"}},
      {"const anywhere blocks the rule", {"  (const s: PSTR; p: PRECT)"}, {"  (const s: PSTR; p: PRECT)"}},
      // The "var " put in front of the name makes it a declaration line.
      {"a name at the line start", {"p: PINT"}, {"var", "  p: INT"}},
      {"bounds",
       {"    a: Array[0..MAX_PATH+1-1] of Char;", "    m: Array[0..A+1-1] of Array[0..B+1-1] of Byte;"},
       {"    a: Array[0..MAX_PATH] of Char;", "    m: Array[0..A] of Array[0..B] of Byte;"}},
      {"a line that begins with the bound keeps it", {"+1-1]x+1-1]"}, {"+1-1]x+1-1]"}},
  };
  ExpectCases(cases, false);
  ExpectCases(cases, true);
}

TEST(SectionPassTest, EveryDeclarationLineGetsItsKeywordLine) {
  const std::vector<Case> cases = {
      {"two constants", {"const A = 1;", "const B = 2;"}, {"const", "  A = 1;", "const", "  B = 2;"}},
      {"a var line alone is copied", {"var"}, {"var"}},
      {"procedure variable", {"var Open: function(a: Integer; "}, {"var", "  Open: function(a: Integer; "}},
      {"type line normalized", {"type   X  =  Integer;"}, {"type", "  X = Integer;"}},
      {"not anonymous: letter after the underscore", {"type _A = Integer;"}, {"type", "  _A = Integer;"}},
      {"not anonymous: ends with its first digit", {"type _1"}, {"type", "  _1"}},
  };
  ExpectCases(cases, false);
  ExpectCases(cases, true);
}

// Inside const and type sections the pointer rule is off, until a "var "
// line, or in the implicit style a routine head, switches it on again.
TEST(SectionPassTest, PointerRuleIsOffInsideConstAndTypeSections) {
  ExpectCases({{"explicit head after a type line",
                {"type X = record", "    p: PINT;", "  end {X};", "var F: function(a: PINT; ",
                 "                b: PINT): Integer; "},
                {"type", "  X = record", "    p: PINT;", "  end {X};", "var", "  F: function(a: PINT; ",
                 "                var b: INT): Integer; "}}},
              true);
  ExpectCases({{"implicit head after a const line",
                {"const N = 1;", "function F(a: PINT; ", "           b: PINT): Integer; "},
                {"const", "  N = 1;", "function F(var a: INT; ", "           var b: INT): Integer; "}}},
              false);
  ExpectCases({{"a routine head does not switch it on in the explicit style",
                {"const N = 1;", "function F(a: PINT; "},
                {"const", "  N = 1;", "function F(a: PINT; "}}},
              true);
}

TEST(SectionPassTest, AnonymousTypesTakeTheNameThatFollows) {
  const std::vector<Case> cases = {
      {"record",
       {"type _12 = record", "    a: Integer;", "  end {TAGNAME};", "  PX = ^TAGNAME;"},
       {"type", "  TAGNAME = record", "    a: Integer;", "  end {TAGNAME};", "  PX = ^TAGNAME;"}},
      {"two in a row",
       {"type _1 = record", "  end {A};", "type _2 = record", "    b: PINT;", "  end {B};"},
       {"type", "  A = record", "  end {A};", "type", "  B = record", "    b: PINT;", "  end {B};"}},
      // An enumeration gets no end line: the next section ends the search,
      // so it never takes the name of a record further on.
      {"enumeration keeps its placeholder",
       {"type _3 = ( ", "    A  );", "type _4 = record", "  end {R};"},
       {"type", "  _3 = (", "    A  );", "type", "  R = record", "  end {R};"}},
      {"the search stops at a const line",
       {"type _5 = ( ", "    A  );", "const C = 1;", "  end {R};"},
       {"type", "  _5 = (", "    A  );", "const", "  C = 1;", "  end {R};"}},
      {"an end line without a name", {"type _6 = record", "  end {};"}, {"type", "  _6 = record", "  end {};"}},
      {"no end line up to the end of the file",
       {"{ first }", "type _7 = ( ", "    A );", "{ last }"},
       {"{ first }", "type", "  _7 = (", "    A );", "{ last }"}},
      // The line is worked on again once its name is found, by then inside
      // the type section, so the pointer rule leaves it alone.
      {"read again inside the type section",
       {"var a: PINT;", "type _9 = p: PY;", "  end {N};", "var b: PINT;"},
       {"var", "  var a: INT;", "type", "  N = p: PY;", "  end {N};", "var", "  b: PINT;"}},
      {"many in a row, each named by its own end line",
       {"type _1 = record", "  end {A};", "type _2 = ( ", "    X );", "type _3 = record", "  end {C};",
        "type _4 = record", "    q: PINT;", "  end {D};"},
       {"type", "  A = record", "  end {A};", "type", "  _2 = (", "    X );", "type", "  C = record", "  end {C};",
        "type", "  D = record", "    q: PINT;", "  end {D};"}},
  };
  ExpectCases(cases, false);
  ExpectCases(cases, true);
  // The explicit import section's loader ends with "end {LoadDLL};".
  ExpectCases({{"the loader is no name",
                {"type _8 = ( ", "    A );", "var", "  procedure NewExit; far;", "  end {NewExit};"},
                {"type", "  _8 = (", "    A );", "var", "  procedure NewExit; far;", "  end {NewExit};"}}},
              true);
}

// Lines copied verbatim from a protected stretch of the header get the same
// line rules as converted text.
TEST(SectionPassTest, ProtectedStretchGetsTheLineRules) {
  ScratchDir dir;
  WriteBytes(dir / "p.h", "__ORVEN_LUMBRIK_STOP\nvar a: PINT;\nconst N = 1;\n__ORVEN_LUMBRIK_START\n");
  LumbEngine e;
  e.Clock = FixedClock;
  ASSERT_EQ(e.ConvertHeader(dir / "p.h", false), ResultConverted);
  const std::vector<std::string> lines = SplitCrLf(ReadBytes(dir / "P.PAS"));
  ASSERT_GE(lines.size(), OpeningTextLines + 4);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + OpeningTextLines, lines.begin() + OpeningTextLines + 4),
            (std::vector<std::string>{"var", "  var a: INT;", "const", "  N = 1;"}));
}

}  // namespace
