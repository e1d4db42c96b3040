// Pass 1: NAME.h into NAME.$$$. Directives become compiler directives,
// constants or comments; comments become marked comment lines; code is
// re-flowed to one declaration a line for pass 2.
#include "LumbPars.h"

#include "LumbParsShared.h"

namespace lumbrik {

using namespace detail;

namespace {

bool IsLineBreaker(char c) { return c == ';' || c == '{' || c == '}'; }

}  // namespace

// ===========================================================================
// Pass 1: source reader and preprocessor directives

void LumbEngine::PreprocessLine() {
  // A leading byte-order mark is the file's, not text of its first line.
  HeaderFile.SkipByteOrderMark();
  // A UTF-8 header keeps whole characters wherever its text is cut, in the
  // passes and in the working files made from it; any other header is cut
  // byte-wise.
  Utf8Text = HeaderFile.RestIsUtf8();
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
    ++headerLineNo_;
    if (HeaderFile.LastLineCut()) cutLines_.push_back(headerLineNo_);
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
    case Kind::Include: TempFile.WriteLn("{$INCLUDE " + CurLine.Str() + "}"); break;
    case Kind::Ifdef:
    case Kind::If: TempFile.WriteLn("{$IFDEF " + CurLine.Str() + "}"); break;
    case Kind::Ifndef: TempFile.WriteLn("{$IFNDEF " + CurLine.Str() + "}"); break;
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
    case Kind::Other: break;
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

}  // namespace lumbrik
