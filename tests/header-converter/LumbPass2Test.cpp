// Pass 2: the declaration reader, comment and constant lines, and the
// conversion of prototypes in both import styles, checked byte for byte on
// the unit text NAME.~PA and the names file NAME.~$$.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumbPass2Support.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The end of a declaration with and without " cdecl ".
const std::string Cdecl = " cdecl  {$IFDEF WIN32} stdcall {$ENDIF}; \r\n";
const std::string Stdcall = " {$IFDEF WIN32} stdcall {$ENDIF}; \r\n";

TEST(Pass2Test, EmptyWorkingFileGivesOnlyTheMarkerLines) {
  ScratchDir dir;
  LumbEngine e;
  StartEmptyConversion(e, dir, false);
  e.DeclarationPass();
  e.Output.Close();
  EXPECT_EQ(LinesFrom(ReadBytes(dir / "T.~PA"), OpeningTextLines), "\r\n{=> " + dir.Path() + "T.H <=}\r\n\r\n");
  EXPECT_FALSE(e.HeaderFile.IsOpen()) << "pass 2 closes the header";
  e.AbandonConversion();
}

TEST(Pass2Test, MarkerLineNamesTheHeaderUpperCasedWithExtensionH) {
  ScratchDir dir;
  WriteBytes(dir / "my.types.h", "");
  WriteBytes(dir / "my.h", "int f(void);\n");
  LumbEngine e;
  e.Clock = FixedClock;
  ASSERT_EQ(e.ConvertHeader(dir / "my.types.h", false), ResultConverted);
  const std::string unit = ReadBytes(dir / "MY.PAS");
  EXPECT_NE(unit.find("\r\n\r\n{=> " + dir.Path() + "MY.H <=}\r\n\r\n"), std::string::npos) << unit;
}

// Lines other than prototypes and typedefs: comments and directives are
// copied normalized, constant lines repaired, everything else dropped.
TEST(Pass2Test, CommentConstantAndDroppedLines) {
  struct Case {
    const char* name;
    std::string temp;
    std::string unit;
  };
  const std::vector<Case> cases = {
      {"comment line collapses its padding", "{/// a   line comment" + Blanks(50) + " }\r\n",
       "{/// a line comment }\r\n"},
      {"directive lines", "{$IFDEF WIN32}\r\n  {$ENDIF}\r\n{ #pragma pack(1) }\r\n",
       "{$IFDEF WIN32}\r\n{$ENDIF}\r\n{ #pragma pack(1) }\r\n"},
      {"constant", "{} const WM_USER = $0400;\r\n", "const WM_USER = $0400;\r\n"},
      {"constant with comment", "{} const MAX_NAME = 32; {// longest name}\r\n",
       "const MAX_NAME = 32; {// longest name}\r\n"},
      {"semicolon inside the value moves to its end", "{} const X = (A; | B)\r\n", "const X = (A | B);\r\n"},
      {"semicolon moves in front of the comment", "{} const S = \"a; b\" {/* c*/}\r\n",
       "const S = 'a b'; {/* c*/}\r\n"},
      {"semicolon goes before the character in front of the comment", "{} const Y = (A; ) {c}\r\n",
       "const Y = (A ); {c}\r\n"},
      {"blanks before the moved semicolon go", "{} const Z = (A; ){c}\r\n", "const Z = (A;){c}\r\n"},
      {"double quotes become apostrophes", "{} const GREETING = \"hello\";\r\n", "const GREETING = 'hello';\r\n"},
      {"a braced line without const is only unmarked", "{} X = \"q\"\r\n", "X = 'q'\r\n"},
      {"variables, braces and untyped structs are dropped", "int x;\r\n}\r\nstruct tagX {\r\nint a;\r\n}\r\nX;\r\n",
       ""},
  };
  for (const Case& c : cases)
    for (bool explicitStyle : {false, true}) {
      const Pass2Output out = RunPass2(c.temp, explicitStyle);
      EXPECT_EQ(out.decls, c.unit) << c.name << (explicitStyle ? " (explicit)" : " (implicit)");
      EXPECT_EQ(out.names, "") << c.name;
    }
}

TEST(Pass2Test, BlankLinesAreReproducedOneForOne) {
  EXPECT_EQ(RunPass2("{/ a }\r\n\r\n   \r\n{/ b }\r\n\r\n\r\n", false).decls, "{/ a }\r\n\r\n\r\n{/ b }\r\n\r\n\r\n");
  EXPECT_EQ(RunPass2("\r\n", true).decls, "\r\n");
}

struct ProtoCase {
  const char* name;
  std::string temp;  // working file
  std::string explicitUnit;
  std::string implicitUnit;
  std::string explicitNames;
  std::string implicitNames;
};

void ExpectProtoCases(const std::vector<ProtoCase>& cases) {
  for (const ProtoCase& c : cases) {
    const Pass2Output ex = RunPass2(c.temp, true);
    EXPECT_EQ(ex.decls, c.explicitUnit) << c.name << " (explicit)";
    EXPECT_EQ(ex.names, c.explicitNames) << c.name << " (explicit names)";
    const Pass2Output im = RunPass2(c.temp, false);
    EXPECT_EQ(im.decls, c.implicitUnit) << c.name << " (implicit)";
    EXPECT_EQ(im.names, c.implicitNames) << c.name << " (implicit names)";
  }
}

TEST(Pass2Test, PrototypeHeadsResultsAndConventions) {
  ExpectProtoCases({
      {"two parameters, WINAPI drops cdecl", "int WINAPI Open(const char*name, int mode);\r\n",
       "var Open: function(const name: PChar; \r\n"
       "                 mode: Integer): Integer {$IFDEF WIN32} stdcall {$ENDIF}; \r\n",
       "\r\nfunction Open(const name: PChar; \r\n"
       "              mode: Integer): Integer {$IFDEF WIN32} stdcall {$ENDIF}; \r\n",
       "Open\r\n", "function Open\r\n"},
      {"void head gives a procedure", "void Close(int handle);\r\n", "var Close: procedure(handle: Integer)" + Cdecl,
       "\r\nprocedure Close(handle: Integer)" + Cdecl, "Close\r\n", "procedure Close\r\n"},
      {"(void)", "int Version(void);\r\n", "var Version: function: Integer" + Cdecl,
       "\r\nfunction Version: Integer" + Cdecl, "Version\r\n", "function Version\r\n"},
      {"(VOID) and a VOID head", "VOID Reset(VOID);\r\n", "var Reset: procedure" + Cdecl, "\r\nprocedure Reset" + Cdecl,
       "Reset\r\n", "procedure Reset\r\n"},
      {"()", "void Idle();\r\n", "var Idle: procedure" + Cdecl, "\r\nprocedure Idle" + Cdecl, "Idle\r\n",
       "procedure Idle\r\n"},
      {"no return type is an Integer function", "Add(int a, int b);\r\n",
       "var Add: function(a: Integer; \r\n" + Blanks(16) + "b: Integer): Integer" + Cdecl,
       "\r\nfunction Add(a: Integer; \r\n" + Blanks(13) + "b: Integer): Integer" + Cdecl, "Add\r\n",
       "function Add\r\n"},
      {"void* result", "void*Alloc(unsigned long size);\r\n", "var Alloc: function(size: LongInt): Pointer" + Cdecl,
       "\r\nfunction Alloc(size: LongInt): Pointer" + Cdecl, "Alloc\r\n", "function Alloc\r\n"},
      {"a type name holding VOID is converted as any other", "LPVOID Get(int);\r\n",
       "var Get: function(_1: Integer): PVOID" + Cdecl, "\r\nfunction Get(_1: Integer): PVOID" + Cdecl, "Get\r\n",
       "function Get\r\n"},
      {"FAR PASCAL", "long FAR PASCAL Count(void);\r\n", "var Count: function: LongInt" + Stdcall,
       "\r\nfunction Count: LongInt" + Stdcall, "Count\r\n", "function Count\r\n"},
      {"CDECL keeps cdecl, EXPORT drops it", "int CDECL Sum(int);\r\nvoid EXPORT Go(void);\r\n",
       "var Sum: function(_1: Integer): Integer" + Cdecl + "var Go: procedure" + Stdcall,
       "\r\nfunction Sum(_1: Integer): Integer" + Cdecl + "\r\nprocedure Go" + Stdcall, "Sum\r\nGo\r\n",
       "function Sum\r\nprocedure Go\r\n"},
      {"unnamed parameter takes its position, pointer result", "char*GetName(HWND hWnd, LPRECT lpRect, int);\r\n",
       "var GetName: function(hWnd: HWND; \r\n" + Blanks(20) + "lpRect: PRECT; \r\n" + Blanks(20) +
           "_3: Integer): PChar" + Cdecl,
       "\r\nfunction GetName(hWnd: HWND; \r\n" + Blanks(17) + "lpRect: PRECT; \r\n" + Blanks(17) +
           "_3: Integer): PChar" + Cdecl,
       "GetName\r\n", "function GetName\r\n"},
      {"ellipsis and an unconvertible trailing word of the result", "BOOL CALLBACK Printf(const char*fmt, ...);\r\n",
       "var Printf: function(const fmt: PChar; \r\n" + Blanks(19) + "_2: ...): Bool" + Cdecl,
       "\r\nfunction Printf(const fmt: PChar; \r\n" + Blanks(16) + "_2: ...): Bool" + Cdecl, "Printf\r\n",
       "function Printf\r\n"},
      {"reference and const pointer parameters", "void Swap(int &a, const*p);\r\n",
       "var Swap: procedure(var a: Integer; \r\n" + Blanks(18) + "const _2: *P)" + Cdecl,
       "\r\nprocedure Swap(var a: Integer; \r\n" + Blanks(15) + "const _2: *P)" + Cdecl, "Swap\r\n",
       "procedure Swap\r\n"},
      {"a macro call is converted all the same", "DECLARE_HANDLE(HWND);\r\n",
       "var DECLARE_HANDLE: function(_1: HWND): Integer" + Cdecl,
       "\r\nfunction DECLARE_HANDLE(_1: HWND): Integer" + Cdecl, "DECLARE_HANDLE\r\n", "function DECLARE_HANDLE\r\n"},
  });
}

TEST(Pass2Test, ParameterListsOverSeveralLines) {
  ExpectProtoCases({
      // Pass 1 breaks the line after every comment it writes; each comment
      // becomes a slot of its own and lands on the line after it.
      // Pass 1 leaves a blank after the last code line of the file.
      {"parameter comments",
       "long FAR PASCAL ReadData(int handle, {= the handle }\r\nvoid*buffer, {= where }\r\nlong count);\r\n ",
       "var ReadData: function(handle: Integer; \r\n" + Blanks(21) + ")\r\n{= the handle }\r\n" + Blanks(21) +
           "buffer: Pointer; \r\n" + Blanks(21) + ")\r\n{= where }\r\n" + Blanks(21) + "count: LongInt): LongInt" +
           Stdcall + "\r\n",
       "\r\nfunction ReadData(handle: Integer; \r\n" + Blanks(18) + ")\r\n{= the handle }\r\n" + Blanks(18) +
           "buffer: Pointer; \r\n" + Blanks(18) + ")\r\n{= where }\r\n" + Blanks(18) + "count: LongInt): LongInt" +
           Stdcall + "\r\n",
       "ReadData\r\n", "function ReadData\r\n"},
      {"a line of \");\" closes the list", "int Pair(int a,\r\nint b\r\n);\r\n",
       "var Pair: function(a: Integer; \r\n" + Blanks(17) + "b: Integer): Integer" + Cdecl,
       "\r\nfunction Pair(a: Integer; \r\n" + Blanks(14) + "b: Integer): Integer" + Cdecl, "Pair\r\n",
       "function Pair\r\n"},
      {"the comment of the last slot is dropped", "int Last(int a {= note }\r\n);\r\n",
       "var Last: function(a: Integer): Integer" + Cdecl, "\r\nfunction Last(a: Integer): Integer" + Cdecl, "Last\r\n",
       "function Last\r\n"},
      // A one-character continuation line ends the split; the rest of the
      // list is then an ordinary line without "(" and is dropped.
      {"a short continuation line ends the list", "int Cut(int a,\r\nx\r\nint b);\r\n",
       "var Cut: function(a: Integer; \r\n" + Blanks(16) + "_2: X): Integer" + Cdecl,
       "\r\nfunction Cut(a: Integer; \r\n" + Blanks(13) + "_2: X): Integer" + Cdecl, "Cut\r\n", "function Cut\r\n"},
  });
}

// 70 parameters, ten a line: slots 2 to 63 take one each, slot 64 the
// rest, commas included but for its first. The ")" is cut at the position
// found before that comma went, so it stays with the last name.
TEST(Pass2Test, SlotsStopAt64AndOneContinuationLineLandsIn65) {
  auto tenParams = [](int line) {
    std::string text;
    for (int i = 10 * line + 1; i <= 10 * line + 10; ++i) text += "int a" + std::to_string(i) + (i % 10 ? ", " : "");
    return text;
  };
  std::string temp = "void Many(";
  // Pass 1 leaves a blank after the last code line of the file; without
  // more input the list would end at the file's end.
  for (int line = 0; line < 6; ++line) temp += tenParams(line) + ",\r\n";
  const std::string column = Blanks(4 + 4 + 9 + 1);  // "var " "Many" ": procedure" "("
  std::string rest = "INT A63 INT A64";
  for (int i = 65; i <= 69; ++i) rest += ", INT A" + std::to_string(i);
  rest += ", INT";

  {
    const Pass2Output out = RunPass2(temp + tenParams(6) + ");\r\n ", true);
    const std::vector<std::string> lines = SplitCrLf(out.decls);
    ASSERT_EQ(lines.size(), 64u) << out.decls;  // and the closing blank's empty line
    EXPECT_EQ(lines[0], "var Many: procedure(a1: Integer; ");
    EXPECT_EQ(lines[61], column + "a62: Integer; ");
    EXPECT_EQ(lines[62] + "\r\n", column + "a70): " + rest + ")" + Cdecl);
  }
  {
    // The list goes on after slot 64: the next line lands whole in slot 65,
    // and the line after it is left to the main loop, which drops it.
    const Pass2Output out = RunPass2(temp + tenParams(6) + ",\r\nint b1, int b2);\r\nint b3);\r\n ", true);
    const std::vector<std::string> lines = SplitCrLf(out.decls);
    ASSERT_EQ(lines.size(), 65u) << out.decls;
    EXPECT_EQ(lines[62], column + "a70,: " + rest + "; ");
    EXPECT_EQ(lines[63] + "\r\n", column + "b2);: INT B1, INT)" + Cdecl);
  }
}

}  // namespace
