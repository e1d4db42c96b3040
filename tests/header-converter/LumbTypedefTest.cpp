// Pass 2: typedef lines become Pascal type declarations (simple types,
// enumerations and records), checked byte for byte on NAME.~PA. Typedefs
// are the same in both import styles and never reach the names file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumbPass2Support.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace {

struct Case {
  const char* name;
  std::string temp;  // working file NAME.$$$
  std::string unit;  // what pass 2 writes after its marker lines
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    for (bool explicitStyle : {false, true}) {
      const Pass2Output out = RunPass2(c.temp, explicitStyle);
      EXPECT_EQ(out.decls, c.unit) << c.name << (explicitStyle ? " (explicit)" : " (implicit)");
      EXPECT_EQ(out.names, "") << c.name;
    }
}

TEST(TypedefTest, SimpleTypedefs) {
  ExpectCases({
      {"base type", "typedef unsigned int COUNT;\r\n", "type COUNT = Word;\r\n"},
      {"pointer: the star goes with the type", "typedef char*NAMEPTR;\r\n", "type NAMEPTR = PChar;\r\n"},
      {"modifiers are stripped", "typedef UINT FAR*LPUINT;\r\n", "type LPUINT = PWord;\r\n"},
      {"no semicolon stays a comment", "typedef int X\r\n", "{{{ typedef int X }\r\n"},
      {"text after the semicolon becomes a comment", "typedef long H; trailing text\r\n",
       "type H = LongInt;{ trailing text }\r\n"},
      // A "(" in a typedef line does not make it a prototype.
      {"function pointer: no name, the whole text is the type", "typedef int (*CALLBACK)(int code, long data);\r\n",
       "type  = INT (*CALLBACK)(INT CODE, LONG DATA);\r\n"},
  });
}

TEST(TypedefTest, Enumerations) {
  ExpectCases({
      {"tagged, values become comments", "typedef enum tagCOLOR {\r\nRED, GREEN = 2, BLUE }\r\nCOLOR;\r\n",
       "type tagCOLOR = ( \r\n    RED, \r\n    GREEN {= 2}, \r\n    BLUE  );\r\n"},
      {"untagged over several lines, blank lines skipped", "typedef enum {\r\nA,\r\n\r\nB = 0x1,\r\nC\r\n}\r\nX;\r\n",
       "type _1 = ( \r\n    A, \r\n    B {= 0x1}, \r\n    C );\r\n"},
      {"no brace: the rest of the line is the name", "typedef enum tagE\r\nP,\r\nQ\r\n}\r\n",
       "type tagE= ( \r\n    P, \r\n    Q );\r\n"},
      {"text after the closing brace is kept as a comment", "typedef enum tagF {\r\nA } packed;\r\n ",
       "type tagF = ( \r\n    A  ){ packed;};\r\n\r\n"},
      {"the end of the file ends the list", "typedef enum tagG {\r\n", "type tagG = ( );\r\n"},
      // Pass 1 ends a working-file line with every comment or directive it
      // writes; its "}" is no end of the list, and it stays with the
      // enumerator before it.
      {"comments and directives among the enumerators",
       "typedef enum tagK {\r\n {= the kinds }\r\nK_A = 1, {= first }\r\n{$IFDEF X}\r\nK_B {= second }\r\n{$ENDIF}\r\n"
       "K_C }\r\nK;\r\n ",
       "type tagK = ( {= the kinds } \r\n    K_A {= 1} {= first } {$IFDEF X}, \r\n    K_B {= second } {$ENDIF}, \r\n"
       "    K_C  );\r\n\r\n"},
  });
}

// The same from a header: no enumerator is lost to a comment.
TEST(TypedefTest, CommentedEnumeratorsFromAHeader) {
  ScratchDir dir;
  WriteBytes(dir / "k.h",
             "typedef enum tagK { /* the kinds */\n"
             "    K_A = 1,   /* first */\n"
             "    K_B        /* second */\n"
             "} K;\n");
  LumbEngine e;
  e.Clock = FixedClock;
  ASSERT_EQ(e.ConvertHeader(dir / "k.h", false), ResultConverted);
  const std::string unit = ReadBytes(dir / "K.PAS");
  EXPECT_NE(unit.find("type\r\n  tagK = ( {= the kinds }\r\n    K_A {= 1} {= first }, \r\n    K_B {= second } );\r\n"),
            std::string::npos)
      << unit;

  // A long comment among the enumerators: what does not fit on the
  // enumerator's line starts a line of its own, so that no line of the unit
  // text is cut when the post-pass reads it (which would lose the "," and
  // the comment's "}").
  const std::string a(115, 'a'), b(117, 'b'), c(110, 'c');
  WriteBytes(dir / "long.h",
             "typedef enum {\n  E_A,  /* short */\n  /* " + a + "\n     " + b + "\n     " + c + " */\n  E_B\n} E;\n");
  ASSERT_EQ(e.ConvertHeader(dir / "long.h", false), ResultConverted);
  const std::vector<std::string> lines = SplitCrLf(ReadBytes(dir / "LONG.PAS"));
  for (const std::string& line : lines) EXPECT_LE(line.size(), 255u) << line;
  const auto first = std::find(lines.begin(), lines.end(), "    E_A {= short } {+// " + a + " }");
  ASSERT_NE(first, lines.end()) << ReadBytes(dir / "LONG.PAS");
  ASSERT_LT(first + 2, lines.end());
  EXPECT_EQ(first[1], "{-" + b + " } {=" + c + " }, ");
  EXPECT_EQ(first[2], "    E_B  );");
}

// Anonymous enumerations and untagged records share one counter, which
// counts on over all conversions made with one engine.
TEST(TypedefTest, PlaceholderNumbersCountOnAcrossConversions) {
  const std::string temp =
      "typedef enum {\r\nA }\r\nX;\r\n"
      "typedef struct {\r\nint a;\r\n}\r\nS;\r\n"
      "typedef enum {\r\nB }\r\nY;\r\n";
  LumbEngine e;
  const std::string first = RunPass2(e, temp, false).decls;
  EXPECT_EQ(first,
            "type _1 = ( \r\n    A  );\r\n"
            "type _2 = record\r\n    a: Integer;\r\n  end {S};\r\n"
            "type _3 = ( \r\n    B  );\r\n");
  const std::string second = RunPass2(e, temp, true).decls;
  EXPECT_NE(second.find("type _4 = ( "), std::string::npos) << second;
  EXPECT_NE(second.find("type _5 = record"), std::string::npos) << second;
  EXPECT_NE(second.find("type _6 = ( "), std::string::npos) << second;
  // The counter stands at 6: the next anonymous type is the seventh.
  EXPECT_EQ(RunPass2(e, "typedef enum {\r\nC }\r\nZ;\r\n", false).decls, "type _7 = ( \r\n    C  );\r\n");
}

TEST(TypedefTest, Records) {
  ExpectCases({
      {"tagged: the tag names the record, the names after the brace are aliases",
       "typedef struct tagPOINT3 {\r\nint x, y;\r\n long z;\r\n}\r\nPOINT3,*PPOINT3;\r\n",
       "type tagPOINT3 = record\r\n    x, y: Integer;\r\n    z: LongInt;\r\n  end {tagPOINT3};\r\n"
       "  POINT3 = tagPOINT3;\r\n  PPOINT3 = ^tagPOINT3;\r\n"},
      {"a name with \"_\" gets alias lines; arrays, pointers and comments",
       "typedef struct _RECORD {\r\nchar name[32];\r\n {= the name }\r\nchar*text;\r\nunsigned char flags[MAX+1];\r\n"
       "LPSTR FAR*list;\r\n}\r\nRECORD,*LPRECORD;\r\n",
       "type _RECORD = record\r\n"
       "    name: Array[0..32-1] of Char;\r\n"
       "{= the name }\r\n"
       "    text: PChar;\r\n"
       "    flags: Array[0..MAX+1-1] of Byte;\r\n"
       "    list: PPChar;\r\n"
       "  end {_RECORD};\r\n"
       "  RECORD = _RECORD;\r\n"
       "  LPRECORD = ^_RECORD;\r\n"},
      {"untagged: takes the first name after its brace", "typedef struct {\r\nint left;\r\n}\r\nRANGE,*PRANGE;\r\n",
       "type _1 = record\r\n    left: Integer;\r\n  end {RANGE};\r\n  PRANGE = ^RANGE;\r\n"},
      {"untagged with its names on a later line", "typedef struct {\r\nint left;\r\n}\r\n\r\n RANGE;\r\n",
       "type _1 = record\r\n    left: Integer;\r\n  end {RANGE};\r\n"},
      {"union: numbered variants from 0", "typedef union tagVALUE {\r\nlong l;\r\ndouble d;\r\n}\r\nVALUE;\r\n",
       "type tagVALUE = record\r\n    case Word of\r\n     0: (l: LongInt;);\r\n     1: (d: Double;);\r\n"
       "  end {tagVALUE};\r\n  VALUE = tagVALUE;\r\n"},
      {"nested struct: its fields are written flat, its member name dropped",
       "typedef struct tagOUTER {\r\nint kind;\r\nstruct {\r\nint a;\r\nunion {\r\nint b;\r\n}\r\nu;\r\n}\r\ninner;\r\n"
       "int tail;\r\n}\r\nOUTER;\r\n",
       "type tagOUTER = record\r\n    kind: Integer;\r\n        a: Integer;\r\n        b: Integer;\r\n    tail: Integer;\r\n"
       "  end {tagOUTER};\r\n  OUTER = tagOUTER;\r\n"},
      {"constant and directive lines between the fields",
       "typedef struct tagC {\r\n{} const N = \"4\"; {n}\r\n{$IFDEF WIN32}\r\nint a[N];\r\n{$ENDIF}\r\n}\r\nC;\r\n",
       "type tagC = record\r\nconst N = \"4\"; {n}\r\n{$IFDEF WIN32}\r\n    a: Array[0..N-1] of Integer;\r\n{$ENDIF}\r\n"
       "  end {tagC};\r\n  C = tagC;\r\n"},
      {"the name alone, the brace on a later line: no aliases", "typedef struct tagN\r\n\r\n{\r\nint a;\r\n}\r\nN;\r\n",
       "type tagN = record\r\n    a: Integer;\r\n  end {tagN};\r\n"},
      {"the name alone with \"_\": aliases", "typedef struct _N\r\n{\r\nint a;\r\n}\r\nN,*PN;\r\n",
       "type _N = record\r\n    a: Integer;\r\n  end {_N};\r\n  N = _N;\r\n  PN = ^_N;\r\n"},
      {"alias lines of an existing record; the next line is converted as usual",
       "typedef struct tagX X,*PX;\r\ntypedef int Y;\r\n",
       "type X = tagX;\r\ntype PX = ^tagX;\r\ntype Y = Integer;\r\n"},
      {"a body that runs into the end of the file is still closed", "typedef struct tagE {\r\nint a;\r\n",
       "type tagE = record\r\n  end {tagE};\r\n"},
      {"untagged, into the end of the file", "typedef struct {\r\nint a;\r\n", "type _1 = record\r\n  end {};\r\n"},
      {"no brace up to the end of the file", "typedef struct tagS\r\nint a;\r\n",
       "type tagS = record\r\n  end {tagS};\r\n"},
  });
}

}  // namespace
