#include "LumbPars.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace lumbrik {

namespace fs = std::filesystem;

namespace {

// Opening text: "{", 74 blanks and "}".
constexpr int BoxWidth = 76;
// The two banner lines name this converter and its edition.
constexpr std::string_view BannerEngine = "GUILumbrik C header to Pascal unit converter 1.0, 2026";
constexpr std::string_view BannerEdition = "Engine lumbrik_engine, Linux edition";

// "{    " + text + blanks + "}", 76 characters for a text of up to 70.
std::string BoxLine(std::string_view text) {
  std::string line = "{    ";
  line += text;
  if (line.size() < BoxWidth - 1) line.append(BoxWidth - 1 - line.size(), ' ');
  line += '}';
  return line;
}

// text right-aligned in a field of width characters; never cut.
std::string RightAligned(std::string_view text, int width) {
  std::string field;
  if (static_cast<int>(text.size()) < width) field.assign(width - text.size(), ' ');
  field += text;
  return field;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The file folder + name if it exists as spelled; otherwise the file in
// folder whose name matches regardless of ASCII case (the first in byte order
// when several do); empty when there is none. Folders are not files here.
std::string FindFileAnyCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const std::string exact = folder + name;
  if (fs::exists(exact, ec) && !fs::is_directory(exact, ec)) return exact;
  std::string best;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!SameIgnoringCase(entry, name) || it->is_directory(ec)) continue;
    if (best.empty() || entry < best) best = entry;
  }
  return best.empty() ? std::string() : folder + best;
}

bool IsLineBreaker(char c) { return c == ';' || c == '{' || c == '}'; }

}  // namespace

ClockReading SystemClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64];
  char time[64];
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return {date, time};
}

// ===========================================================================
// Entry

std::uint16_t LumbEngine::ConvertHeader(std::string_view FileName, bool Explicit) {
  StartConversion(FileName, Explicit);
  try {
    if (!OpenConversionFiles()) return ResultCode;
    WriteUnitHeader();
    PreprocessLine();    // pass 1
    DeclarationPass();   // pass 2
    if (IsExplicit)
      WriteExplicitImports();
    else
      WriteImplicitImports();
    SectionPass();
  } catch (...) {
    AbandonConversion();
    throw;
  }
  return ResultCode;
}

void LumbEngine::StartConversion(std::string_view FileName, bool Explicit) {
  ResultCode = ResultConverted;
  IsExplicit = Explicit;
  SourceName = std::string(FileName);
  // What one header leaves behind (an unclosed comment, a stop marker
  // without its start marker) must not reach the next one.
  InComment = false;
  Active = true;
  createdFiles_.clear();
  unitTempName_.clear();
}

bool LumbEngine::OpenConversionFiles() {
  CurLine = SourceName;
  const auto slash = SourceName.rfind('/');
  FilePath = slash == std::string::npos ? std::string() : SourceName.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? SourceName : SourceName.substr(slash + 1);
  if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  UnitName = name;
  UpperStr(UnitName);

  HeaderName = FindFileAnyCase(FilePath, UnitName.Str() + ".h");
  if (HeaderName.empty()) HeaderName = WorkingFile(".h");
  if (!HeaderFile.TryReset(HeaderName)) {
    ResultCode = ResultNoHeader;
    return false;
  }

  UnitFileName = FindFileAnyCase(FilePath, UnitName.Str() + ".pas");
  if (!UnitFileName.empty()) {
    const OverwriteAnswer answer =
        AskOverwrite ? AskOverwrite(OverwriteQuestion, OverwriteCaption) : OverwriteAnswer::No;
    if (answer != OverwriteAnswer::Yes) {
      HeaderFile.CloseQuietly();
      ResultCode = ResultUnitKept;
      return false;
    }
  } else {
    UnitFileName = WorkingFile(UnitExt);
  }

  CreateWorkingFile(Output, WorkingFile(UnitTextExt));
  return true;
}

void LumbEngine::WriteUnitHeader() {
  const ClockReading now = Clock ? Clock() : SystemClock();
  const std::string stars = "{" + std::string(BoxWidth - 2, '*') + "}";
  const std::string box = "{" + std::string(BoxWidth - 2, ' ') + "}";

  Output.WriteLn("unit " + UnitName.Str() + ";");
  Output.WriteLn(stars);
  Output.WriteLn(box);
  Output.WriteLn("{    This C DLL header file first (automatic) conversion generated by:     }");
  Output.WriteLn(BoxLine(BannerEngine));
  Output.WriteLn(BoxLine(BannerEdition));
  Output.WriteLn(box);
  Output.WriteLn("{    Generated Date: " + RightAligned(now.ShortDate, 10) + RightAligned("}", 45));
  Output.WriteLn("{    Generated Time: " + RightAligned(now.LongTime, 8) + RightAligned("}", 47));
  Output.WriteLn(box);
  Output.WriteLn(stars);
  Output.WriteLn();

  CreateWorkingFile(NamesFile, WorkingFile(NamesExt));
  CreateWorkingFile(TempFile, WorkingFile(TempExt));

  Output.WriteLn("interface");
  Output.WriteLn("uses");
  Output.WriteLn("{$IFDEF WIN32}");
  Output.WriteLn("  Windows;");
  Output.WriteLn("{$ELSE}");
  Output.WriteLn("  Wintypes, WinProcs;");
  Output.WriteLn("{$ENDIF}");
  Output.WriteLn();
}

void LumbEngine::CreateWorkingFile(TextFile& f, const std::string& name) {
  f.Rewrite(name);
  if (std::find(createdFiles_.begin(), createdFiles_.end(), name) == createdFiles_.end())
    createdFiles_.push_back(name);
}

void LumbEngine::EraseWorkingFile(const std::string& name) {
  EraseFile(name);
  createdFiles_.erase(std::remove(createdFiles_.begin(), createdFiles_.end(), name), createdFiles_.end());
}

void LumbEngine::AbandonConversion() noexcept {
  for (TextFile* f : {&HeaderFile, &NamesFile, &TempFile, &Output, &Input}) f->CloseQuietly();
  for (const std::string& name : createdFiles_) std::remove(name.c_str());
  createdFiles_.clear();
  if (!unitTempName_.empty()) std::remove(unitTempName_.c_str());
  unitTempName_.clear();
}

// ===========================================================================
// Pass 1: source reader and preprocessor directives

void LumbEngine::PreprocessLine() {
  while (!HeaderFile.Eof()) {
    ReadSourceLine();
    if (HasDirective())
      ConvertDirective();
    else
      ConvertCodeLine();
  }
}

// Brings the next line to convert into CurLine. Marker lines switch
// conversion off and on and vanish; lines between them go to the unit as
// they are (tabs aside); empty lines become empty lines of NAME.$$$.
// CurLine is left empty when the header ends first.
void LumbEngine::ReadSourceLine() {
  for (;;) {
    if (HeaderFile.Eof()) {
      CurLine.Clear();
      return;
    }
    HeaderFile.ReadLn(CurLine);
    TabsToSpaces(CurLine);
    if (CurLine == StartMarker) {
      Active = true;
      continue;
    }
    if (CurLine == StopMarker) {
      Active = false;
      continue;
    }
    if (!Active) {
      Output.WriteLn(CurLine);
      continue;
    }
    FixPointerWords(CurLine);
    NormalizeSpaces(CurLine);
    if (CurLine.Empty()) {
      TempFile.WriteLn();
      continue;
    }
    return;
  }
}

bool LumbEngine::HasDirective() {
  HashPos = Pos("#", CurLine);
  return HashPos > 0;
}

// Rewrites a line holding "#" as a compiler directive, a constant or a
// comment. Only the keyword at the line's first "#" counts.
void LumbEngine::ConvertDirective() {
  auto startsAtHash = [this](std::string_view keyword) {
    KeyPos = Pos(keyword, CurLine);
    return KeyPos == HashPos;
  };

  enum class Kind { Include, Ifdef, Ifndef, IfDefined, IfNotDefined, If, Else, Endif, Define, Other };
  Kind kind = Kind::Other;
  std::string_view keyword;
  if (startsAtHash("#include")) {
    kind = Kind::Include, keyword = "#include";
  } else if (startsAtHash("#if")) {
    if (startsAtHash("#ifdef"))
      kind = Kind::Ifdef, keyword = "#ifdef";
    else if (startsAtHash("#ifndef"))
      kind = Kind::Ifndef, keyword = "#ifndef";
    else if (startsAtHash("#if defined"))
      kind = Kind::IfDefined, keyword = "#if defined";
    else if (startsAtHash("#if !defined"))
      kind = Kind::IfNotDefined, keyword = "#if !defined";
    else
      kind = Kind::If, keyword = "#if";
    startsAtHash(keyword);
  } else {
    // "#elif" is looked for only when the line holds no "#else" at all.
    KeyPos = Pos("#else", CurLine);
    keyword = "#else";
    if (KeyPos == 0) {
      KeyPos = Pos("#elif", CurLine);
      keyword = "#elif";
    }
    if (KeyPos == HashPos)
      kind = Kind::Else;
    else if (startsAtHash("#endif"))
      kind = Kind::Endif, keyword = "#endif";
    else if (startsAtHash("#define"))
      kind = Kind::Define, keyword = "#define";
  }

  if (kind == Kind::Other) {
    TempFile.WriteLn("{ " + CurLine.Str() + " }");
    return;
  }

  // The rest: what follows the keyword, normalized.
  Delete(CurLine, 1, KeyPos + static_cast<int>(keyword.size()) - 1);
  NormalizeSpaces(CurLine);

  auto deleteFirstClosing = [this] {
    if (const int k = Pos(")", CurLine); k > 0) Delete(CurLine, k, 1);
  };
  switch (kind) {
    case Kind::Include:
      TempFile.WriteLn("{$INCLUDE " + CurLine.Str() + "}");
      break;
    case Kind::Ifdef:
    case Kind::If:
      TempFile.WriteLn("{$IFDEF " + CurLine.Str() + "}");
      break;
    case Kind::Ifndef:
      TempFile.WriteLn("{$IFNDEF " + CurLine.Str() + "}");
      break;
    case Kind::IfDefined:
    case Kind::IfNotDefined:
      if (!CurLine.Empty() && CurLine[1] == '(') {
        Delete(CurLine, 1, 1);
        NormalizeSpaces(CurLine);
        deleteFirstClosing();
      }
      TempFile.WriteLn((kind == Kind::IfDefined ? "{$IFDEF " : "{$IFNDEF ") + CurLine.Str() + "}");
      break;
    case Kind::Else:
      // The negation of "!defined(" is not carried over.
      if (const int k = Pos("!defined(", CurLine); k > 0) {
        Delete(CurLine, k, 9);
        deleteFirstClosing();
        NormalizeSpaces(CurLine);
      } else if (const int k2 = Pos("defined(", CurLine); k2 > 0) {
        Delete(CurLine, k2, 8);
        deleteFirstClosing();
        NormalizeSpaces(CurLine);
      }
      TempFile.WriteLn(CurLine.Empty() ? std::string("{$ELSE}") : "{$ELSE " + CurLine.Str() + "}");
      break;
    case Kind::Endif:
      TempFile.WriteLn(CurLine.Empty() ? std::string("{$ENDIF}") : "{$ENDIF " + CurLine.Str() + "}");
      break;
    case Kind::Define:
      KeyPos = Pos(" ", CurLine);
      if (KeyPos == 0)
        TempFile.WriteLn("{$DEFINE " + CurLine.Str() + "}");
      else
        WriteDefineConst();
      break;
    case Kind::Other:
      break;
  }
}

// CurLine holds "name value..." (normalized) and KeyPos its first blank.
// Writes "{} const name = value;" with a hexadecimal prefix and one number
// suffix rewritten and a trailing comment braced.
void LumbEngine::WriteDefineConst() {
  while (KeyPos <= CurLine.Length() && CurLine[KeyPos] == ' ') Delete(CurLine, KeyPos, 1);
  Insert("=", CurLine, KeyPos);
  const int eqPos = KeyPos;

  // 0x/0X prefix to "$".
  if (eqPos + 2 <= CurLine.Length() && CurLine[eqPos + 1] == '0' &&
      (CurLine[eqPos + 2] == 'x' || CurLine[eqPos + 2] == 'X')) {
    Delete(CurLine, eqPos + 1, 1);
    CurLine[eqPos + 1] = '$';
  }

  // The value ends at its first blank.
  KeyPos = Pos(" ", CurLine);
  if (KeyPos == 0) KeyPos = CurLine.Length() + 1;
  Insert(";", CurLine, KeyPos);

  // At most one F, L or U suffix after a digit, unless more of the word follows.
  const bool hex = eqPos + 1 <= CurLine.Length() && CurLine[eqPos + 1] == '$';
  const int valueEnd = std::min(KeyPos, CurLine.Length() + 1);  // the ";" if it survived
  for (int i = eqPos + 1; i < valueEnd; ++i) {
    const char c = CurLine[i];
    const bool suffix = c == 'F' || c == 'L' || c == 'U' || c == 'f' || c == 'l' || c == 'u';
    if (!suffix || (hex && (c == 'F' || c == 'f'))) continue;
    const char before = CurLine[i - 1];
    const bool afterNumber = (before >= '0' && before <= '9') || (before >= 'A' && before <= 'F');
    const bool wordGoesOn = i < CurLine.Length() && IsIdentChar(CurLine[i + 1]);
    if (afterNumber && !wordGoesOn) {
      Delete(CurLine, i, 1);
      break;
    }
  }

  // A trailing comment starts at the first "//", or at a "/*" before it.
  const int lineComment = Pos("//", CurLine);
  const int blockComment = Pos("/*", CurLine);
  int commentStart = lineComment;
  if (blockComment > 0 && (lineComment == 0 || blockComment < lineComment)) commentStart = blockComment;
  if (commentStart > 0) {
    Insert("{", CurLine, commentStart);
    CurLine += "}";
  }

  const int eq = Pos("=", CurLine);
  Insert(" ", CurLine, eq + 1);
  Insert(" ", CurLine, eq);
  TempFile.WriteLn("{} const " + CurLine.Str());
}

// ===========================================================================
// Pass 1: comments and code re-flow

void LumbEngine::ConvertCodeLine() {
  KeyPos = 0;
  ScanComments();
  if (!InComment)
    WriteCodeLine();
  else if (!CurLine.Empty())
    WriteMarkedComment("{-");
}

void LumbEngine::WriteMarkedComment(std::string_view mark) {
  TempFile.Write(mark);
  TempFile.Write(CurLine.View());
  TempFile.WriteLn(RightAligned(" }", BoxWidth - CurLine.Length()));
}

// Writes the comment lines of CurLine and the code in front of a "/*";
// leaves in CurLine the code still to be re-flowed, or the text of a comment
// that goes on.
void LumbEngine::ScanComments() {
  KeyPos = Pos("//", CurLine);
  if (KeyPos == 1) {
    WriteMarkedComment("{/");
    CurLine.Clear();
    return;
  }
  if (KeyPos > 1) CurLine.SetLength(KeyPos - 1);

  while (!CurLine.Empty()) {
    if (!InComment) {
      KeyPos = Pos("/*", CurLine);
      if (KeyPos == 1) {
        CurLine[2] = '/';
        WriteMarkedComment("{+");
        InComment = Pos("*/", CurLine) == 0;
        CurLine.Clear();
        return;
      }
      if (KeyPos == 0) return;
      for (int i = 1; i < KeyPos; ++i) {
        TempFile.Write(CurLine[i]);
        if (IsLineBreaker(CurLine[i])) TempFile.WriteLn();
      }
      CurLine = Copy(CurLine, KeyPos + 2, ShortStr::MaxLength);
      InComment = true;
    } else {
      KeyPos = Pos("*/", CurLine);
      if (KeyPos == 0) return;
      if (KeyPos == CurLine.Length() - 1) {
        CurLine.SetLength(KeyPos - 1);
        WriteMarkedComment("{=");
        InComment = false;
        CurLine.Clear();
        return;
      }
      CurLine = Copy(CurLine, KeyPos + 2, ShortStr::MaxLength);
      InComment = false;
    }
  }
}

// Re-flows the code of CurLine: blanks at the start of a line and inside
// "[ ]" are dropped, a line ends after ";", "{" and "}", and one space joins
// the next header line's code to this one.
void LumbEngine::WriteCodeLine() {
  InBrackets = false;
  AtLineStart = true;
  for (int i = 1; i <= CurLine.Length(); ++i) {
    const char c = CurLine[i];
    if (c == '[') InBrackets = true;
    if (c == ']') InBrackets = false;
    if (!(c == ' ' && (InBrackets || AtLineStart))) TempFile.Write(c);
    AtLineStart = AtLineStart && c == ' ';
    if (IsLineBreaker(c)) {
      TempFile.WriteLn();
      AtLineStart = true;
    }
  }
  if (!CurLine.Empty()) TempFile.Write(' ');
}

// ===========================================================================
// Pass 2: declaration reader and prototypes

namespace {

bool StartsWith(const ShortStr& s, std::string_view prefix) { return s.View().substr(0, prefix.size()) == prefix; }

// Position of the last blank or "*" of s; 0 when it holds neither.
int LastBlankOrStar(const ShortStr& s) {
  int p = s.Length();
  while (p >= 1 && s[p] != ' ' && s[p] != '*') --p;
  return p;
}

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

// A line of NAME.~PA that opens a section of the unit; the post-pass looks
// no further than it for the name of an anonymous type.
bool BeginsSection(const ShortStr& s) {
  return StartsWith(s, "type ") || StartsWith(s, "const ") || s == "var" || StartsWith(s, "var ") ||
         StartsWith(s, "implementation");
}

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
  if (header.size() > room) header = "..." + header.substr(header.size() - (room - 3));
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
  SplitPrototype();
  WriteParameters();
  WriteResultAndConvention();
}

// Fills ParamList: slot 1 the text before the first "(", then one slot a
// parameter. A braced comment after a parameter becomes a slot of its own.
// The list is collected over continuation lines up to its ")".
void LumbEngine::SplitPrototype() {
  auto& slot = ParamList;
  slot[1] = Copy(CurLine, 1, KeyPos - 1);
  SlotCount = 2;
  slot[2] = Copy(CurLine, KeyPos + 1, ShortStr::MaxLength);
  for (;;) {
    // Split the last slot until it holds no split point or slot 64 is reached.
    for (int at = SplitPoint(slot[SlotCount]); at > 0 && SlotCount < 64; at = SplitPoint(slot[SlotCount])) {
      ShortStr& last = slot[SlotCount];
      slot[SlotCount + 1] = Copy(last, at + 1, ShortStr::MaxLength);
      last.SetLength(last[at] == '}' ? at : at - 1);  // a comment keeps its "}", a comma goes
      ++SlotCount;
    }
    NormalizeSpaces(slot[SlotCount]);
    int end = Pos(");", slot[SlotCount]);
    for (int k = 1; k <= SlotCount; ++k) {
      if (const int comma = Pos(",", slot[k]); comma > 0) Delete(slot[k], comma, 1);
      NormalizeSpaces(slot[k]);
    }
    if (end == 0) end = Pos(")", slot[SlotCount]);
    if (end > 0) {
      slot[SlotCount].SetLength(end - 1);
      NormalizeSpaces(slot[SlotCount]);
      return;
    }
    // The list goes on in the next line.
    if (!slot[SlotCount].Empty()) ++SlotCount;
    TempFile.ReadLn(CurLine);
    NormalizeSpaces(CurLine);
    slot[SlotCount] = CurLine;
    end = Pos(");", slot[SlotCount]);
    if (end == 0) end = Pos(")", slot[SlotCount]);
    if (end > 1) end = 0;       // split and cut in the next round
    if (end == 1) --SlotCount;  // a line that begins with ")" adds no slot
    NormalizeSpaces(slot[SlotCount]);
    if (!(end == 0 && CurLine.Length() >= 2 && SlotCount < 64 && !TempFile.Eof())) return;
  }
}

// Writes the head and the parameter list, one parameter a line after the
// first; a comment cut out of a slot follows on the next slot's line.
void LumbEngine::WriteParameters() {
  SaveText.Clear();
  for (int k = 1; k <= SlotCount; ++k) {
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
    if (k == 2 && SlotCount == 2 && (slot == "void" || slot == "VOID" || slot.Empty())) continue;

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
    Output.Write(k < SlotCount ? "; " : ")");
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

// ===========================================================================
// Pass 2: typedef translation

bool LumbEngine::IsStructOrUnion() { return Pos("struct ", CurLine) > 0 || Pos("union ", CurLine) > 0; }

bool LumbEngine::IsEnum() { return Pos("enum ", CurLine) > 0; }

// "typedef OLD NEW;" becomes "type NEW = Pascal(OLD);". A typedef without
// ";" stays as a comment.
void LumbEngine::ConvertSimpleTypedef() {
  const int semicolon = Pos(";", CurLine);
  if (semicolon == 0) {
    Output.WriteLn("{{{ " + CurLine.Str() + " }");
    return;
  }
  int p = semicolon - 1;
  while (p > 0 && IsIdentChar(CurLine[p])) --p;
  Output.Write("type ");
  Output.Write(Copy(CurLine, p + 1, semicolon - p - 1));
  Output.Write(" = ");
  SaveText = Copy(CurLine, semicolon + 1, ShortStr::MaxLength);
  NormalizeSpaces(SaveText);
  CurLine.SetLength(p);
  Delete(CurLine, 1, KeyPos + 7);
  NormalizeSpaces(CurLine);
  UpperStr(CurLine);
  StripModifiers(CurLine);
  WriteConvertedType(Output, CurLine, false);
  Output.Write(";");
  if (!SaveText.Empty()) {
    Output.Write("{ ");
    Output.Write(SaveText);
    Output.Write(" }");
  }
  Output.WriteLn();
}

// An enum typedef becomes "type TAG = (", one enumerator a line and " );".
// Without a tag it is named "_" and the next anonymous number.
void LumbEngine::ConvertEnum() {
  Delete(CurLine, 1, Pos("enum ", CurLine) + 4);
  NormalizeSpaces(CurLine);
  // Characters on the current output line, so that comments appended to it
  // never make it longer than the post-pass reads.
  int lineLength = 0;
  auto put = [this, &lineLength](std::string_view text) {
    Output.Write(text);
    lineLength += static_cast<int>(text.size());
  };
  put("type ");
  int brace = 0;
  if (IsCommentLine()) {  // no tag: the line begins with "{"
    ++EnumCount;
    put("_" + std::to_string(EnumCount) + " ");
    brace = 1;
  } else {
    brace = Pos("{", CurLine);
    put(brace > 0 ? Copy(CurLine, 1, brace - 1) : CurLine);
  }
  put("= (");
  if (brace > 0)
    Delete(CurLine, 1, brace);
  else
    CurLine.Clear();
  NormalizeSpaces(CurLine);
  SaveText = " ";  // the separator written before the next enumerator's line

  for (;;) {
    if (!CurLine.Empty() && CurLine[1] == '{') {
      // A comment or directive that pass 1 wrote after an enumerator. It
      // runs to the end of the line; its "}" does not close the list, so it
      // is written after the enumerator and the list goes on. Where the
      // line has no room left for it and a separator, it starts a new line.
      if (lineLength + 1 + CurLine.Length() + 2 > ShortStr::MaxLength) {
        Output.WriteLn();
        lineLength = 0;
      } else {
        put(" ");
      }
      put(CurLine);
      CurLine.Clear();
      continue;
    }
    if (!CurLine.Empty() && CurLine[1] != '}') {
      Output.Write(SaveText);
      Output.WriteLn();
      lineLength = 0;
      put("    ");
      int end = 1;
      while (end <= CurLine.Length() && CurLine[end] != ',' && CurLine[end] != '}' && CurLine[end] != '{') ++end;
      // Before a comment the enumerator's blank goes; the comment brings its own.
      const int last = end <= CurLine.Length() && CurLine[end] == '{' && end > 1 && CurLine[end - 1] == ' ' ? end - 1 : end;
      bool hasValue = false;
      for (int i = 1; i < last; ++i) {
        if (CurLine[i] == '=') {
          hasValue = true;
          if (i > 1) put("{");
        }
        put(std::string_view(&CurLine[i], 1));
      }
      if (hasValue) put("}");
      SaveText = ", ";
      // The enumerator goes with its comma; a "}" stays.
      Delete(CurLine, 1, end <= CurLine.Length() && CurLine[end] == ',' ? end : end - 1);
      NormalizeSpaces(CurLine);
      continue;
    }
    if (!CurLine.Empty()) break;  // the "}" that closes the list
    TempFile.ReadLn(CurLine);
    NormalizeSpaces(CurLine);
    if (TempFile.Eof() || (!CurLine.Empty() && CurLine[1] == '}')) break;
  }

  Output.Write(" )");
  Delete(CurLine, 1, 1);
  if (!CurLine.Empty() && CurLine[1] == ';') Delete(CurLine, 1, 1);
  if (CurLine.Length() > 1) {
    Output.Write("{");
    Output.Write(CurLine);
    Output.Write("}");
  }
  Output.WriteLn(";");
}

// A struct or union typedef: its line loses everything up to the keyword,
// so that what is left is an alias ("TAG NAME;"), the record's tag with the
// brace that opens the fields ("TAG {"), the brace alone (no tag) or the
// tag alone (the brace follows on a later line).
void LumbEngine::ConvertStruct() {
  IsUnion = Pos("union ", CurLine) > 0;
  int keyword = Pos("struct ", CurLine);
  int keywordLength = 7;
  if (const int u = Pos("union ", CurLine); u > 0 && (keyword == 0 || u < keyword)) {
    keyword = u;
    keywordLength = 6;
  }
  Delete(CurLine, 1, keyword + keywordLength - 1);
  NormalizeSpaces(CurLine);
  while (CurLine.Empty() && !TempFile.Eof()) TempFile.ReadLn(CurLine);
  if (!CurLine.Empty()) ConvertStructTypedef();
}

bool LumbEngine::HasNoBrace() { return Pos("{", CurLine) == 0; }

// An alias of an existing record. Unlike a record's name line it ends at
// its ";" and opens no fields.
bool LumbEngine::IsSimpleAlias() { return Pos(";", CurLine) > 0; }

bool LumbEngine::StartsWithBrace() { return IsCommentLine(); }

// Writes one record: its header, its fields, its end line and the alias
// lines of the names declared after its closing brace. A record whose name
// stands alone on its typedef line gets alias lines only when that name
// begins with "_".
void LumbEngine::ConvertStructTypedef() {
  anonymousRecord_ = false;
  bool aliases = false;
  if (HasNoBrace()) {
    if (IsSimpleAlias()) {
      WriteStructAliases();
      return;
    }
    WriteRecordHeader();  // the line is the record's name
  } else {
    const int brace = Pos("{", CurLine);
    ShortStr name = Copy(CurLine, 1, brace - 1);
    NormalizeSpaces(name);
    Delete(CurLine, 1, brace - 1);
    const ShortStr fields = CurLine;
    if (name.Empty()) {
      // No tag: a placeholder that the post-pass replaces by the first
      // name after the closing brace.
      ++EnumCount;
      name = "_" + std::to_string(EnumCount);
      anonymousRecord_ = true;
    }
    CurLine = name;
    WriteRecordHead();
    CurLine = fields;
    aliases = true;
  }
  // Find the line that opens the fields.
  while ((CurLine.Empty() || HasNoBrace()) && !TempFile.Eof()) TempFile.ReadLn(CurLine);
  if (const int brace = Pos("{", CurLine); brace > 1) Delete(CurLine, 1, brace - 1);
  if (StartsWithBrace()) ConvertRecordFields();
  Output.Write("  end {");
  if (aliases || StartsWith(SaveText, "_")) {
    WriteTypedefNames();
  } else {
    Output.Write(SaveText);
    Output.WriteLn("};");
  }
  BraceDepth = 0;
}

// "type NAME = record" for the name in CurLine, which SaveText keeps; a
// union adds the line that opens its variants.
void LumbEngine::WriteRecordHead() {
  Output.WriteLn("type " + CurLine.Str() + " = record");
  if (IsUnion) Output.WriteLn("    case Word of");
  SaveText = CurLine;
  variantNo_ = 0;
}

// The record's header, then the next non-empty line of NAME.$$$.
void LumbEngine::WriteRecordHeader() {
  WriteRecordHead();
  CurLine.Clear();
  while (CurLine.Empty() && !TempFile.Eof()) TempFile.ReadLn(CurLine);
}

// "TAG NAME, *PNAME;" gives "type NAME = TAG;" and "type PNAME = ^TAG;".
void LumbEngine::WriteStructAliases() {
  const int cut = [this] {
    int i = 1;
    while (i <= CurLine.Length() && CurLine[i] != ' ' && CurLine[i] != '*') ++i;
    return i;
  }();
  const ShortStr tag = Copy(CurLine, 1, cut - 1);
  Delete(CurLine, 1, cut - 1);
  WriteNameList(tag, "type ");
}

// One line indent + NAME + " = " + "^" per "*" + target + ";" for each name
// of CurLine, up to its ";".
void LumbEngine::WriteNameList(const ShortStr& target, std::string_view indent) {
  int i = 1;
  const int n = CurLine.Length();
  for (;;) {
    int stars = 0;
    while (i <= n && !IsIdentChar(CurLine[i]) && CurLine[i] != ';') {
      if (CurLine[i] == '*') ++stars;
      ++i;
    }
    if (i > n || CurLine[i] == ';') return;
    const int start = i;
    while (i <= n && IsIdentChar(CurLine[i])) ++i;
    std::string line(indent);
    line += Copy(CurLine, start, i - start).View();
    line += " = ";
    line.append(static_cast<std::size_t>(stars), '^');
    line += target.View();
    line += ";";
    Output.WriteLn(line);
  }
}

// Writes the fields of a record, one line each; CurLine begins with the
// "{" that opens them. Comment and constant lines between the fields are
// copied at their place. A nested struct or union is written flat.
void LumbEngine::ConvertRecordFields() {
  Delete(CurLine, 1, 1);
  BraceDepth = 1;
  for (;;) {
    NormalizeSpaces(CurLine);
    if (!CurLine.Empty()) WriteRecordField();
    TempFile.ReadLn(CurLine);
    NormalizeSpaces(CurLine);
    if (IsCommentLine()) {
      if (CurLine.Length() >= 2 && CurLine[2] == '}') {
        Delete(CurLine, 1, 3);
        RepairConstLine();
      }
      Output.WriteLn(CurLine);
      CurLine.Clear();
    }
    NormalizeSpaces(CurLine);
    if (CurLine == "}") {
      // The names after the closing brace stand on the next line.
      ShortStr next;
      TempFile.ReadLn(next);
      CurLine = "}" + next;
    }
    if (TempFile.Eof()) return;
    if (Pos("}", CurLine) > 0) {
      if (BraceDepth <= 1) return;
      // The end of a nested struct or union: its member name is dropped.
      --BraceDepth;
      CurLine.Clear();
    }
  }
}

// One field line: its names (arrays as "Array[0..N-1] of"), ": " and the
// Pascal type; in a union a numbered variant.
void LumbEngine::WriteRecordField() {
  const int n = CurLine.Length();
  const int comma = Pos(",", CurLine);
  int namePos = comma > 0 && comma < n ? comma - 1 : n;
  while (namePos >= 1 && CurLine[namePos] != ' ' && CurLine[namePos] != '*') --namePos;
  ++namePos;

  if (namePos <= n && CurLine[namePos] == '{') {
    // The line opens a nested struct or union; its fields follow.
    Output.Write("    ");
    ++BraceDepth;
    return;
  }
  if (IsUnion) {
    Output.Write(RightAligned(std::to_string(variantNo_), 6) + ": (");
    ++variantNo_;
  } else {
    Output.Write("    ");
  }
  InDeclSection = false;
  for (int i = namePos; i < n && CurLine[i] != ';'; ++i) {
    if (CurLine[i] == '[') {
      Output.Write(": Array[0..");
      InDeclSection = true;
    } else if (CurLine[i] == ']') {
      Output.Write("-1] of");
    } else {
      Output.Write(CurLine[i]);
    }
  }
  if (!InDeclSection) Output.Write(":");
  Output.Write(" ");
  if (comma > 0 && comma < n) CurLine.SetLength(comma - 1);
  CurLine.SetLength(LastBlankOrStar(CurLine));
  NormalizeSpaces(CurLine);
  UpperStr(CurLine);
  StripModifiers(CurLine);
  WriteConvertedType(Output, CurLine, false);
  if (IsUnion) Output.Write(";)");
  Output.WriteLn(";");
}

// Ends the end line with the record's name and writes an alias line for
// each name after the closing brace. A record without a tag first takes the
// first of those names as its own.
void LumbEngine::WriteTypedefNames() {
  // The names stand on the closing line; a body that ran into the end of
  // the file has none.
  if (Pos("}", CurLine) == 0) CurLine.Clear();
  if (anonymousRecord_) {
    Delete(CurLine, 1, Pos("}", CurLine));
    NormalizeSpaces(CurLine);
    if (CurLine.Empty() && !TempFile.Eof()) {
      TempFile.ReadLn(CurLine);
      NormalizeSpaces(CurLine);
    }
    int n = 0;
    while (n < CurLine.Length() && IsIdentChar(CurLine[n + 1])) ++n;
    SaveText = Copy(CurLine, 1, n);
    Delete(CurLine, 1, n);
  }
  Output.Write(SaveText);
  Output.WriteLn("};");
  WriteNameList(SaveText, "  ");
}

// ===========================================================================
// Import sections

// Implicit style: each routine of the names file bound with "external".
void LumbEngine::WriteImplicitImports() {
  NamesFile.Reset(WorkingFile(NamesExt));
  Output.WriteLn();
  Output.WriteLn("implementation");
  Output.WriteLn();
  while (!NamesFile.Eof()) {
    NamesFile.ReadLn(CurLine);
    if (!CurLine.Empty()) Output.WriteLn(CurLine.Str() + "; external '" + UnitName.Str() + ".DLL';");
  }
  Output.WriteLn();
}

// Explicit style: the flag, the exit procedure and the loader up to where
// the procedure variables are filled.
void LumbEngine::WriteLoaderHead() {
  static constexpr std::string_view head[] = {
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
  };
  for (std::string_view line : head) Output.WriteLn(line);
  Output.WriteLn("  DLLHandle := LoadLibrary('" + UnitName.Str() + ".DLL');");
  Output.WriteLn("  if DLLHandle >= 32 then");
  Output.WriteLn("  begin");
  Output.WriteLn("    DLLLoaded := True;");
  Output.WriteLn("    SaveExit := ExitProc;");
  Output.WriteLn("    ExitProc := @NewExit;");
}

// Explicit style: a loader that fills every procedure variable through
// GetProcAddress, run by the unit's initialisation.
void LumbEngine::WriteExplicitImports() {
  WriteLoaderHead();
  NamesFile.Reset(WorkingFile(NamesExt));
  while (!NamesFile.Eof()) {
    NamesFile.ReadLn(CurLine);
    if (CurLine.Empty()) continue;
    const std::string name = CurLine.Str();
    Output.WriteLn("    @" + name + " := GetProcAddress(DLLHandle,'" + name + "');");
    Output.WriteLn("  {$IFDEF WIN32}");
    Output.WriteLn("    Assert(@" + name + " <> nil);");
    Output.WriteLn("  {$ENDIF}");
  }
  Output.WriteLn("  end");
  Output.WriteLn("  else");
  Output.WriteLn("  begin");
  Output.WriteLn("    DLLLoaded := False;");
  Output.WriteLn("    { Error: " + UnitName.Str() + ".DLL could not be loaded !! }");
  Output.WriteLn("  end;");
  Output.WriteLn("{$IFNDEF MSDOS}");
  Output.WriteLn("  SetErrorMode(ErrorMode)");
  Output.WriteLn("{$ENDIF}");
  Output.WriteLn("end {LoadDLL};");
  Output.WriteLn();
  Output.WriteLn("begin");
  Output.WriteLn("  LoadDLL;");
}

// ===========================================================================
// Post-pass: section grouping

// Copies NAME.~PA into the unit: pointer parameters become var parameters,
// "+1-1]" bounds are simplified, every "var ", "const " and "type " line
// gets a keyword line of its own, and an anonymous type "_N" takes the name
// of the record end line that follows it. Finding that name reads ahead;
// the file is then read again from its start up to the anonymous line.
void LumbEngine::GroupSections() {
  LineNo = 0;
  SaveText.Clear();
  InDeclSection = false;
  bool keepPlaceholder = false;  // the anonymous type found no name to take
  const std::string unitText = WorkingFile(UnitTextExt);
  for (bool readAhead = true; readAhead;) {
    readAhead = false;
    Input.Reset(unitText);
    for (int skipped = 0; skipped < LineNo && !Input.Eof(); ++skipped) Input.ReadLn(CurLine);
    while (!readAhead && !Input.Eof()) {
      Input.ReadLn(CurLine);
      ++LineNo;

      if (!IsExplicit && (StartsWith(CurLine, "procedure ") || StartsWith(CurLine, "function ")))
        InDeclSection = false;

      // Pointer rule: "(hWnd: PHWND;" becomes "(var hWnd: HWND;".
      if (Pos(": P", CurLine) > 0 && Pos("const ", CurLine) == 0 && Pos(": PChar", CurLine) == 0 &&
          Pos(": Pointer", CurLine) == 0 && !InDeclSection) {
        ScratchB = Pos(": P", CurLine);
        Delete(CurLine, ScratchB + 2, 1);
        while (ScratchB > 1 && CurLine[ScratchB - 1] != ' ' && CurLine[ScratchB - 1] != '(') --ScratchB;
        Insert("var ", CurLine, ScratchB);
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
        bool anonymous = StartsWith(CurLine, "type _") && CurLine.Length() >= 8 && CurLine[7] >= '0' &&
                         CurLine[7] <= '9';
        if (anonymous && SaveText.Empty() && keepPlaceholder) {
          anonymous = false;
          keepPlaceholder = false;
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
          // Fetch the name from the next record end line, unless a new
          // section begins first.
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
          keepPlaceholder = !named;
          --LineNo;
          readAhead = true;
          continue;
        } else {
          Output.WriteLn("type");
          Delete(CurLine, 1, 4);
          NormalizeSpaces(CurLine);
          Insert("  ", CurLine, 1);
        }
      }
      Output.WriteLn(CurLine);
    }
  }
}

// ===========================================================================
// File handovers around the post-pass

void LumbEngine::SectionPass() {
  StartSectionPass();
  GroupSections();
  FinishConversion();
}

void LumbEngine::StartSectionPass() {
  Output.WriteLn("end.");
  TempFile.Close();
  NamesFile.Close();
  EraseWorkingFile(WorkingFile(NamesExt));
  EraseWorkingFile(WorkingFile(TempExt));
  Output.Close();
  // The unit is written under a temporary name and takes its place only
  // when it is complete, so a failure never costs the old unit.
  Output.RewriteUnique(UnitFileName + ".");
  unitTempName_ = Output.Name();
  Input.Reset(WorkingFile(UnitTextExt));
}

void LumbEngine::FinishConversion() {
  Input.Close();
  EraseWorkingFile(WorkingFile(UnitTextExt));
  Output.Close();
  errno = 0;
  if (std::rename(unitTempName_.c_str(), UnitFileName.c_str()) != 0)
    RaiseIOError(errno, "replacing", UnitFileName);
  unitTempName_.clear();
}

}  // namespace lumbrik
