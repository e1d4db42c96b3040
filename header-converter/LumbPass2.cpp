// Pass 2: NAME.$$$ into NAME.~PA. Comments and constants are copied,
// prototypes become routine declarations (their names listed in NAME.~$$),
// typedefs go to LumbTypedefs.cpp.
#include "LumbPars.h"

#include <algorithm>

#include "LumbParsShared.h"

namespace lumbrik {

using namespace detail;

namespace {

// Where the last parameter slot splits: its first ",", or its first "}"
// when that stands at or before the comma or there is no comma; 0 for none.
int SplitPoint(const ShortStr& s) {
  const int comma = Pos(",", s);
  const int brace = Pos("}", s);
  if (comma > 0 && (brace == 0 || brace > comma)) return comma;
  return brace;
}

// Removes the first occurrence of word from s when it stands there as a
// whole word, as StripModifiers does for each of its words; true when it did.
bool RemoveModifierWord(ShortStr& s, std::string_view word) {
  const int k = Pos(word, s);
  if (k == 0) return false;
  if (k > 1 && IsIdentChar(s[k - 1])) return false;
  const int after = k + static_cast<int>(word.size());
  if (after <= s.Length()) {
    const char c = s[after];
    if (c != ' ' && c != ')' && c != '*' && c != ';') return false;
  }
  Delete(s, k, static_cast<int>(word.size()));
  NormalizeSpaces(s);
  while (s.Length() >= 2 && s.Last() == '*' && s[s.Length() - 1] == ' ') Delete(s, s.Length() - 1, 1);
  return true;
}

// The modifier words that make a routine use the Pascal calling convention:
// the first six entries of ModifierTable.
constexpr int PascalFamilyWords = 6;

}  // namespace

// Copies comments and constants of NAME.$$$ into the unit text and converts
// its prototypes and typedefs; every other line is dropped.
void LumbEngine::DeclarationPass() {
  StartDeclarationPass();
  while (!TempFile.Eof()) {
    ReadTempLine();
    if (CurLine.Empty()) continue;  // blank lines at the end of the file
    if (IsCommentLine())
      WriteCommentLine();
    else
      ConvertDeclaration();
  }
}

// Closes the header, writes the marker line of the declarations and reads
// NAME.$$$ from its start.
void LumbEngine::StartDeclarationPass() {
  HeaderFile.Close();
  Output.WriteLn();
  // The post-pass reads this line back as an engine string: cut at 255
  // characters it would lose its "<=}" and leave the rest of the unit in a
  // comment, so a longer header name keeps only its end.
  std::string header = FilePath + UnitName.Str() + ".H";
  constexpr std::size_t room = ShortStr::MaxLength - 8;  // "{=> " and " <=}"
  if (header.size() > room) {
    std::size_t from = header.size() - (room - 3);
    while (Utf8Text && from < header.size() && (static_cast<unsigned char>(header[from]) & 0xC0) == 0x80) ++from;
    header = "..." + header.substr(from);
  }
  Output.WriteLn("{=> " + header + " <=}");
  Output.WriteLn();
  TempFile.Reset(WorkingFile(TempExt));
}

// The next non-empty line of NAME.$$$, normalized; each empty line on the
// way is reproduced in the unit text.
void LumbEngine::ReadTempLine() {
  do {
    TempFile.ReadLn(CurLine);
    NormalizeSpaces(CurLine);
    if (CurLine.Empty()) Output.WriteLn();
  } while (CurLine.Empty() && !TempFile.Eof());
}

bool LumbEngine::IsCommentLine() { return !CurLine.Empty() && CurLine[1] == '{'; }

// Pass 1 writes a #define with a value as "{} const NAME = VALUE;", where
// the ";" ends the value at its first blank. Moves that ";" to the end of
// the value: in front of a trailing braced comment, or at the end.
void LumbEngine::RepairConstLine() {
  if (!StartsWith(CurLine, "const ")) return;
  const int semicolon = Pos(";", CurLine);
  if (semicolon == 0) return;
  Delete(CurLine, semicolon, 1);
  if (const int brace = Pos("{", CurLine); brace > 0)
    Insert(";", CurLine, brace - 1);
  else
    CurLine += ";";
  for (int at = Pos(";", CurLine); at > 1 && CurLine[at - 1] == ' '; --at) Delete(CurLine, at - 1, 1);
}

// Copies a comment or directive line; a constant line loses its marker, has
// its ";" put right and its C string quotes turned into Pascal's.
void LumbEngine::WriteCommentLine() {
  if (CurLine.Length() >= 2 && CurLine[2] == '}') {
    Delete(CurLine, 1, 3);
    RepairConstLine();
    for (int i = 1; i <= CurLine.Length(); ++i)
      if (CurLine[i] == '"') CurLine[i] = '\'';
  }
  Output.WriteLn(CurLine);
}

// A typedef goes to the typedef translation, a line with "(" is taken for
// a prototype; anything else is dropped.
void LumbEngine::ConvertDeclaration() {
  if (!IsNotTypedef()) {
    if (IsStructOrUnion())
      ConvertStruct();
    else if (IsEnum())
      ConvertEnum();
    else
      ConvertSimpleTypedef();
  } else if (IsPrototype()) {
    ConvertPrototype();
  }
}

bool LumbEngine::IsNotTypedef() {
  KeyPos = Pos("typedef ", CurLine);
  return KeyPos == 0;
}

bool LumbEngine::IsPrototype() {
  KeyPos = Pos("(", CurLine);
  return KeyPos > 0;
}

void LumbEngine::ConvertPrototype() {
  const int slotCount = SplitPrototype();
  WriteParameters(slotCount);
  WriteResultAndConvention();
}

// Fills ParamList: slot 1 the text before the first "(", then one slot a
// parameter. A braced comment after a parameter becomes a slot of its own.
// The list is collected over continuation lines up to its ")". Answers the
// number of slots in use.
int LumbEngine::SplitPrototype() {
  auto& slot = ParamList;
  int slotCount = 2;
  slot[1] = Copy(CurLine, 1, KeyPos - 1);
  slot[2] = Copy(CurLine, KeyPos + 1, ShortStr::MaxLength);
  for (;;) {
    // Split the last slot until it holds no split point or slot 64 is reached.
    for (int at = SplitPoint(slot[slotCount]); at > 0 && slotCount < 64; at = SplitPoint(slot[slotCount])) {
      ShortStr& last = slot[slotCount];
      slot[slotCount + 1] = Copy(last, at + 1, ShortStr::MaxLength);
      last.SetLength(last[at] == '}' ? at : at - 1);  // a comment keeps its "}", a comma goes
      ++slotCount;
    }
    NormalizeSpaces(slot[slotCount]);
    int end = Pos(");", slot[slotCount]);
    for (int k = 1; k <= slotCount; ++k) {
      if (const int comma = Pos(",", slot[k]); comma > 0) Delete(slot[k], comma, 1);
      NormalizeSpaces(slot[k]);
    }
    if (end == 0) end = Pos(")", slot[slotCount]);
    if (end > 0) {
      slot[slotCount].SetLength(end - 1);
      NormalizeSpaces(slot[slotCount]);
      return slotCount;
    }
    // The list goes on in the next line.
    if (!slot[slotCount].Empty()) ++slotCount;
    TempFile.ReadLn(CurLine);
    NormalizeSpaces(CurLine);
    slot[slotCount] = CurLine;
    end = Pos(");", slot[slotCount]);
    if (end == 0) end = Pos(")", slot[slotCount]);
    if (end > 1) end = 0;       // split and cut in the next round
    if (end == 1) --slotCount;  // a line that begins with ")" adds no slot
    NormalizeSpaces(slot[slotCount]);
    if (!(end == 0 && CurLine.Length() >= 2 && slotCount < 64 && !TempFile.Eof())) return slotCount;
  }
}

// Writes the head and the parameter list, one parameter a line after the
// first; a comment cut out of a slot follows on the next slot's line.
void LumbEngine::WriteParameters(int slotCount) {
  SaveText.Clear();
  for (int k = 1; k <= slotCount; ++k) {
    ShortStr& slot = ParamList[k];
    if (!SaveText.Empty()) {
      ShortStr comment = Copy(SaveText, 1, SaveText.Length() - 1);
      NormalizeSpaces(comment);
      Output.Write(comment);
      Output.Write(" }");
    }
    NormalizeSpaces(slot);
    if (const int open = Pos("{", slot); open > 0 && Pos("}", slot) > 0) {
      SaveText = Copy(slot, open, ShortStr::MaxLength);
      slot.SetLength(open - 1);
      NormalizeSpaces(slot);
    } else {
      SaveText.Clear();
    }

    if (k == 1) {
      if (IsExplicit)
        WriteProcVarHead();
      else
        WriteRoutineHead();
      continue;
    }
    // "(void)" and "()" give no parameter list at all.
    if (k == 2 && slotCount == 2 && (slot == "void" || slot == "VOID" || slot.Empty())) continue;

    if (k == 2) {
      ++Column;
      Output.Write("(");
    } else {
      Output.WriteLn();
      Output.Write(std::string(static_cast<std::size_t>(std::max(Column, 0)), ' '));
    }
    WriteParamModifier(Output, slot);
    if (slot.Empty() || slot[1] == '{') {
      Output.WriteLn(")");
      continue;
    }
    // The name is the last word; a trailing "*" belongs to the type.
    int p = slot.Length();
    if (slot.Last() == '*') --p;
    while (p >= 1 && slot[p] != ' ' && slot[p] != '*') --p;
    if (p <= 1) {
      ParamNumText = std::to_string(k - 1);
      Output.Write("_");
      Output.Write(ParamNumText);
    } else {
      Output.Write(Copy(slot, p + 1, ShortStr::MaxLength));
      slot.SetLength(LastBlankOrStar(slot));
      NormalizeSpaces(slot);
    }
    Output.Write(": ");
    UpperStr(slot);
    NormalizeSpaces(slot);
    StripModifiers(slot);
    WriteConvertedType(Output, slot, false);
    Output.Write(k < slotCount ? "; " : ")");
  }
}

// Slot 1 is "return type name": writes the name to the unit and the names
// file, and leaves the upper-cased return type (defaultType when there is
// none) in slot 1.
void LumbEngine::WriteRoutineName(std::string_view defaultType) {
  ShortStr& head = ParamList[1];
  const int cut = LastBlankOrStar(head);
  const ShortStr name = Copy(head, cut + 1, ShortStr::MaxLength);
  for (int i = 1; i <= name.Length(); ++i) {
    Output.Write(name[i]);
    NamesFile.Write(name[i]);
    ++Column;
  }
  NamesFile.WriteLn();
  if (cut > 0)
    head.SetLength(cut);
  else
    head = defaultType;
  NormalizeSpaces(head);
  UpperStr(head);
}

// The head text begins with the word "void": the routine is a procedure.
bool LumbEngine::HeadIsProcedure() {
  ShortStr head = ParamList[1];
  UpperStr(head);
  return StartsWith(head, "VOID ");
}

// Explicit style: "var NAME: function" or "var NAME: procedure".
void LumbEngine::WriteProcVarHead() {
  const bool procedure = HeadIsProcedure();
  Output.Write("var ");
  Column = 4;
  WriteRoutineName("INT");
  if (procedure) {
    Column += 9;
    Output.Write(": procedure");
  } else {
    Column += 8;
    Output.Write(": function");
  }
}

// Implicit style: an empty line, then "function NAME" or "procedure NAME".
void LumbEngine::WriteRoutineHead() {
  const std::string_view keyword = HeadIsProcedure() ? "procedure " : "function ";
  Column = static_cast<std::int32_t>(keyword.size());
  Output.WriteLn();
  Output.Write(keyword);
  NamesFile.Write(keyword);
  WriteRoutineName("int");
}

// Writes the result type, the calling convention and the end of the
// declaration. A Pascal-family modifier word drops " cdecl ".
void LumbEngine::WriteResultAndConvention() {
  ShortStr& result = ParamList[1];
  UseCdecl = true;
  for (int w = 0; w < ModifierTableSize; ++w) {
    while (RemoveModifierWord(result, ModifierTable[w])) {
      if (w < PascalFamilyWords) UseCdecl = false;
      if (result.Empty()) break;
    }
  }
  NormalizeSpaces(result);
  if (StartsWith(result, "VOID")) {
    Delete(result, 1, 4);
    NormalizeSpaces(result);
    if (!result.Empty() && !IsIdentChar(result[1])) {  // a pointer result such as "void*"
      ShortStr type = "VOID" + result;
      Output.Write(": ");
      WriteConvertedType(Output, type, true);
    }
  } else {
    Output.Write(": ");
    WriteConvertedType(Output, result, true);
  }
  if (UseCdecl) Output.Write(" cdecl ");
  Output.Write(" {$IFDEF WIN32} stdcall {$ENDIF}");
  Output.WriteLn("; ");
}

}  // namespace lumbrik
