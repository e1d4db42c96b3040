// The post-pass: NAME.~PA into the unit, grouped into sections.
#include "LumbPars.h"

#include "LumbParsShared.h"

namespace lumbrik {

using namespace detail;

namespace {

// A line of NAME.~PA that opens a section of the unit; the post-pass looks
// no further than it for the name of an anonymous type.
bool BeginsSection(const ShortStr& s) {
  return StartsWith(s, "type ") || StartsWith(s, "const ") || s == "var" || StartsWith(s, "var ") ||
         StartsWith(s, "implementation");
}

}  // namespace

// Copies NAME.~PA into the unit: pointer parameters become var parameters,
// "+1-1]" bounds are simplified, every "var ", "const " and "type " line
// gets a keyword line of its own, and an anonymous type "_N" takes the name
// of the record end line that follows it. Finding that name reads ahead;
// reading then goes on just after the anonymous line, which is worked on
// again with the name pending, so NAME.~PA is read about twice at most
// however many anonymous types it holds.
void LumbEngine::GroupSections() {
  LineNo = 0;
  SaveText.Clear();
  InDeclSection = false;
  keepPlaceholder_ = false;
  Input.Reset(WorkingFile(UnitTextExt));
  while (!Input.Eof()) {
    Input.ReadLn(CurLine);
    ++LineNo;
    const ShortStr line = CurLine;
    while (!GroupLine()) {
      // The read-ahead found the name (or found none): the same line again,
      // then the lines after it.
      Input.Seek(resumeAt_);
      CurLine = line;
      ++LineNo;
    }
  }
}

// The line rules for CurLine, which is written with its keyword line. An
// anonymous type line with no name pending reads ahead for its name
// instead, writes nothing and answers false.
bool LumbEngine::GroupLine() {
  if (!IsExplicit && (StartsWith(CurLine, "procedure ") || StartsWith(CurLine, "function "))) InDeclSection = false;

  // Pointer rule: "(hWnd: PHWND;" becomes "(var hWnd: HWND;".
  if (Pos(": P", CurLine) > 0 && Pos("const ", CurLine) == 0 && Pos(": PChar", CurLine) == 0 &&
      Pos(": Pointer", CurLine) == 0 && !InDeclSection) {
    int nameAt = Pos(": P", CurLine);  // moves back to where the name begins
    Delete(CurLine, nameAt + 2, 1);
    while (nameAt > 1 && CurLine[nameAt - 1] != ' ' && CurLine[nameAt - 1] != '(') --nameAt;
    Insert("var ", CurLine, nameAt);
  }

  for (int at = Pos("+1-1]", CurLine); at > 1; at = Pos("+1-1]", CurLine)) Delete(CurLine, at, 4);

  if (StartsWith(CurLine, "var ")) {
    InDeclSection = false;
    Output.WriteLn("var");
    Delete(CurLine, 1, 3);
    Insert(" ", CurLine, 1);
  } else if (StartsWith(CurLine, "const ")) {
    InDeclSection = true;
    Output.WriteLn("const");
    Delete(CurLine, 1, 5);
    Insert(" ", CurLine, 1);
  } else if (StartsWith(CurLine, "type ")) {
    InDeclSection = true;
    bool anonymous = StartsWith(CurLine, "type _") && CurLine.Length() >= 8 && CurLine[7] >= '0' && CurLine[7] <= '9';
    if (anonymous && SaveText.Empty() && keepPlaceholder_) {
      anonymous = false;
      keepPlaceholder_ = false;
    }
    if (anonymous && !SaveText.Empty()) {
      Delete(CurLine, 1, 5);
      const int blank = Pos(" ", CurLine);
      Delete(CurLine, 1, blank > 0 ? blank : CurLine.Length());
      NormalizeSpaces(CurLine);
      Output.WriteLn("type");
      CurLine = "  " + SaveText + " " + CurLine;
      SaveText.Clear();
    } else if (anonymous) {
      resumeAt_ = Input.Tell();
      ReadAheadForName();
      --LineNo;
      return false;
    } else {
      Output.WriteLn("type");
      Delete(CurLine, 1, 4);
      NormalizeSpaces(CurLine);
      Insert("  ", CurLine, 1);
    }
  }
  Output.WriteLn(CurLine);
  return true;
}

// The pending name of an anonymous type: the text between "end {" and "}"
// of the next record end line, unless a new section begins first. With no
// name found the placeholder stays.
void LumbEngine::ReadAheadForName() {
  bool named = false;
  while (!Input.Eof()) {
    Input.ReadLn(SaveText);
    NormalizeSpaces(SaveText);
    if (StartsWith(SaveText, "end {")) {
      Delete(SaveText, 1, 5);
      const int close = Pos("}", SaveText);
      SaveText.SetLength(close - 1);
      named = close > 1;
      break;
    }
    if (BeginsSection(SaveText)) break;
  }
  if (!named) SaveText.Clear();
  keepPlaceholder_ = !named;
}

}  // namespace lumbrik
