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
// Pass 2, import section and post-pass.
//
// NOT BUILT YET: DeclarationPass, WriteImplicitImports, WriteExplicitImports
// and GroupSections are placeholders that only keep the file handovers in
// order, so that a conversion runs to its end: the unit then holds the
// opening text, the protected stretches and "end.".

void LumbEngine::DeclarationPass() {
  HeaderFile.Close();  // pass 2 starts by closing the header
}

void LumbEngine::WriteImplicitImports() {}

void LumbEngine::WriteExplicitImports() {}

void LumbEngine::GroupSections() {
  while (!Input.Eof()) {
    Input.ReadLn(CurLine);
    Output.WriteLn(CurLine);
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
