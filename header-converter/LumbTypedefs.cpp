// Pass 2: typedefs of simple types, enumerations, records and unions.
#include "LumbPars.h"

#include "LumbParsShared.h"

namespace lumbrik {

using namespace detail;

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
      const int last =
          end <= CurLine.Length() && CurLine[end] == '{' && end > 1 && CurLine[end - 1] == ' ' ? end - 1 : end;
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

}  // namespace lumbrik
