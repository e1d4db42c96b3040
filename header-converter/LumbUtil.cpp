/*
 * Reads and writes the converter's text files line by line and turns C type texts into Pascal
 * ones. A TextFile holds one stream, open either for reading or for writing, and its read and
 * write calls check that direction first. Failures end in RaiseIOError, and errno is cleared
 * before the system calls so that an old code is not reported. On the type side, blanks and
 * modifiers are removed first, because LookupType compares the whole text; WriteConvertedType then
 * tries the table, the pointer forms and at last the text as it stands.
 */
#include "LumbUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filebytes.h"

namespace lumbrik {

// ---------------------------------------------------------------------------
// Text files

namespace {

// The end-of-text mark of DOS files. Eof, ReadLn and RestIsUtf8 take it as the end of the input,
// so text after it is not read.
constexpr int CtrlZ = 26;

// The name of an error, or "" when it has none here.
std::string ErrorName(int err) {
  // Codes that mean the same to the user share a text. An empty answer lets RaiseIOError fall back
  // on the caller's reason or the bare number.
  switch (err) {
    case ENOENT:
    case ENOTDIR: return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return "File access denied";
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    // Not every system defines this code.
    case EDQUOT:
#endif
      return "Disk full";
    case EBADF: return "File not open";
    default: return "";
  }
}

}  // namespace

// Always throws, which callers rely on to leave their own function. The text from ErrorName goes
// before the caller's reason: ENOENT with "opening" and "a.h" gives "File not found while opening
// a.h", whatever reason is passed.
void RaiseIOError(int err, std::string_view what, const std::string& file, std::string_view reason) {
  // A stream call can fail without setting errno; the exception must not carry 0, which means
  // success.
  if (err == 0) err = EIO;
  std::string text = ErrorName(err);
  if (text.empty()) text = reason.empty() ? "I/O error " + std::to_string(err) : std::string(reason);
  throw LumbIOError(err, text + " while " + std::string(what) + " " + file, file);
}

// Opens a file for writing in an order that protects what is there: open without emptying, check
// that it is a regular file, and only then truncate. The members are set last, so a failure leaves
// the object closed.
void TextFile::Open(const std::string& name, const char* mode, bool reading, std::string_view what) {
  Close();
  ForgetWritten();
  errno = 0;
  // Opened without waiting, so that a named pipe nobody reads cannot hold
  // the conversion up; only a regular file is emptied and written.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st {};
  if (fd < 0) {
    // Kept before stat, which may overwrite errno.
    const int err = errno;
    // A pipe without a reader cannot be opened at all; say what it is.
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      RaiseIOError(EINVAL, what, name, NotRegularFileReason(st.st_mode));
    // A code without a text of its own (a loop of links) reads as the
    // system words it, not as a bare number.
    RaiseIOError(err, what, name, std::system_category().message(err));
  }
  const auto fail = [&](int err, std::string_view reason = {}) {
    ::close(fd);
    // Does not return, since RaiseIOError throws. The code came in by value, so the close above
    // cannot change it.
    RaiseIOError(err, what, name, reason);
  };
  if (::fstat(fd, &st) != 0) fail(errno);
  if (!S_ISREG(st.st_mode)) fail(EINVAL, NotRegularFileReason(st.st_mode));
  // O_TRUNC is left out of the open flags so that emptying waits until the file's kind is known.
  if (::ftruncate(fd, 0) != 0) fail(errno);
  // From here the stream owns the descriptor, and closing the stream closes both.
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) fail(errno);
  f_ = f;
  name_ = name;
  reading_ = reading;
}

void TextFile::Reset(const std::string& name) {
  Close();
  if (!TryReset(name)) {
    // TryReset leaves its cause in errno; ENOENT stands in when there is none.
    const int err = errno ? errno : ENOENT;
    RaiseIOError(err, "opening", name);
  }
}

// Answers false with the cause in errno when the file cannot be opened or is not a regular one.
// Closing the previous file comes first and may still throw.
bool TextFile::TryReset(const std::string& name) {
  Close();
  errno = 0;
  // Opened without waiting, so that a named pipe nobody writes to cannot hold
  // the conversion up; only a regular file is read.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    // A pipe or a device is refused as a file that may not be read as text.
    const int err = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    // Set after the close, which may itself change errno, because Reset builds its message from
    // it.
    errno = err;
    return false;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  f_ = f;
  name_ = name;
  reading_ = true;
  return true;
}

void TextFile::Rewrite(const std::string& name) { Open(name, "wb", false, "creating"); }

// Writes to a growing buffer instead of a file; the name only serves in error messages. The text
// can be fetched through Written once the stream is closed.
void TextFile::RewriteInMemory(const std::string& name) {
  Close();
  ForgetWritten();
  errno = 0;
  std::FILE* f = open_memstream(&memory_, &memorySize_);
  if (!f) RaiseIOError(errno, "creating", name);
  f_ = f;
  name_ = name;
  reading_ = false;
}

std::string_view TextFile::Written() const {
  // The stream brings the pointer and the size up to date when it is flushed or closed, so nothing
  // is given while it is open. The view ends with the buffer, which ForgetWritten frees at the
  // next Rewrite or RewriteInMemory.
  return memory_ && !f_ ? std::string_view(memory_, memorySize_) : std::string_view();
}

// The stream must be closed before this, as it still uses the buffer; both callers close it first.
void TextFile::ForgetWritten() noexcept {
  std::free(memory_);
  memory_ = nullptr;
  memorySize_ = 0;
}

void TextFile::RequireOpen(bool reading) {
  // A file open in the other direction is refused just like a closed one, as "File not open".
  if (!f_ || reading_ != reading) RaiseIOError(EBADF, reading ? "reading" : "writing", name_);
}

// Peeks at one byte and puts it back, so repeated calls agree and the next ReadLn loses nothing. A
// Ctrl-Z answers true and also stays unread.
bool TextFile::Eof() {
  RequireOpen(true);
  errno = 0;
  const int c = std::getc(f_);
  if (c == EOF) {
    if (std::ferror(f_)) RaiseIOError(errno, "reading", name_);
    return true;
  }
  std::ungetc(c, f_);
  return c == CtrlZ;
}

// Takes LF, CR LF or a lone CR as the line end and leaves it out of the line. At the end of the
// input the line comes back empty without an error, so callers tell that from an empty line by
// asking Eof.
void TextFile::ReadLn(ShortStr& line) {
  RequireOpen(true);
  std::string text;
  errno = 0;
  for (;;) {
    int c = std::getc(f_);
    if (c == EOF) break;
    if (c == CtrlZ) {  // the input ends here; leave it for Eof to see
      std::ungetc(c, f_);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::getc(f_);
      if (next == '\n') break;
      // The byte after a lone CR already belongs to the next line.
      if (next != EOF) std::ungetc(next, f_);
      break;  // a lone CR ends the line too, as in files from old Macs
    }
    // One byte more than fits tells the string where to cut.
    if (text.size() <= static_cast<std::size_t>(ShortStr::MaxLength)) text.push_back(static_cast<char>(c));
  }
  if (std::ferror(f_)) RaiseIOError(errno, "reading", name_);
  // The text was collected up to one byte beyond MaxLength, so a greater size means that the line
  // did not fit; the rest of it has been read and dropped.
  lastLineCut_ = text.size() > static_cast<std::size_t>(ShortStr::MaxLength);
  line = text;
}

// Looks ahead from the current position to the end or the first Ctrl-Z, then goes back, so the
// caller reads on as if nothing had happened. The whole rest is gathered before the test, because
// a character may straddle two buffers.
bool TextFile::RestIsUtf8() {
  const std::int64_t at = Tell();
  std::string rest;
  errno = 0;
  char buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f_);
    const auto* end = static_cast<const char*>(std::memchr(buffer, CtrlZ, n));
    rest.append(buffer, end ? static_cast<std::size_t>(end - buffer) : n);
    // A short read means the end of the file or an error; ferror below tells which.
    if (end || n < sizeof buffer) break;
  }
  if (std::ferror(f_)) RaiseIOError(errno, "reading", name_);
  Seek(at);
  return IsUtf8(rest);
}

void TextFile::SkipByteOrderMark() {
  // The mark only counts at the very start of the file.
  if (Tell() != 0) return;
  char start[Utf8ByteOrderMark.size()];
  errno = 0;
  const std::size_t n = std::fread(start, 1, sizeof start, f_);
  if (std::ferror(f_)) RaiseIOError(errno, "reading", name_);
  // A file that is shorter than the mark or starts otherwise goes back to 0, so its first bytes
  // are read as text. After a match the position stays behind the mark.
  if (std::string_view(start, n) != Utf8ByteOrderMark) Seek(0);
}

void TextFile::Write(std::string_view text) {
  RequireOpen(false);
  if (text.empty()) return;
  errno = 0;
  // Output is buffered, so a full disk may show up only in Close.
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size()) RaiseIOError(errno, "writing", name_);
}

void TextFile::WriteLn(std::string_view text) {
  Write(text);
  // CR LF is written on every platform.
  Write(std::string_view("\r\n", 2));
}

std::int64_t TextFile::Tell() {
  RequireOpen(true);
  errno = 0;
  const off_t at = ftello(f_);
  if (at < 0) RaiseIOError(errno, "reading", name_);
  return at;
}

void TextFile::Seek(std::int64_t position) {
  RequireOpen(true);
  errno = 0;
  // Seeking also clears the end-of-file state and drops a byte put back by Eof, so reading can go
  // on after the end was reached.
  if (fseeko(f_, static_cast<off_t>(position), SEEK_SET) != 0) RaiseIOError(errno, "reading", name_);
}

void TextFile::Close() {
  if (!f_) return;
  std::FILE* f = f_;
  // Cleared before anything can throw: after a failed close the object counts as closed, and a
  // second Close does nothing.
  f_ = nullptr;
  errno = 0;
  const bool failed = (!reading_ && std::fflush(f) != 0) | (std::fclose(f) != 0);
  if (failed) RaiseIOError(errno, "closing", name_);
}

// For places where nothing may be thrown. Errors are dropped, including those of the last buffered
// output, so a written file whose content matters needs Close.
void TextFile::CloseQuietly() noexcept {
  if (!f_) return;
  std::fclose(f_);
  f_ = nullptr;
}

void EraseFile(const std::string& name) {
  errno = 0;
  // A file that does not exist is an error too.
  if (std::remove(name.c_str()) != 0) RaiseIOError(errno, "erasing", name);
}

// ---------------------------------------------------------------------------
// Type tables

const std::array<TypeRow, TypeTableSize> TypeTable = {{
    {"INT", "Integer"},
    {"UNSIGNED", "Word"},
    {"UNSIGNED INT", "Word"},
    {"UINT", "Word"},
    {"WORD", "Word"},
    {"UNSIGNED SHORT", "Word"},
    {"UNSIGNED SHORT INT", "Word"},
    {"SHORT", "SmallInt"},
    {"SHORT INT", "SmallInt"},
    {"DWORD", "LongInt"},
    {"LONG", "LongInt"},
    {"LONG INT", "LongInt"},
    {"UNSIGNED LONG", "LongInt"},
    {"UNSIGNED LONG INT", "LongInt"},
    {"CHAR", "Char"},
    {"UNSIGNED CHAR", "Byte"},
    {"CHAR*", "PChar"},
    {"LPSTR", "PChar"},
    {"PSTR", "PChar"},
    {"LPWSTR", "PWideChar"},
    {"PWSTR", "PWideChar"},
    {"VOID*", "Pointer"},
    {"BOOL", "Bool"},
    {"FLOAT", "Single"},
    {"DOUBLE", "Double"},
    {"LONG DOUBLE", "Extended"},
    {"HANDLE", "THandle"},
    {"FARPROC", "TFarProc"},
    {"ATOM", "TAtom"},
    {"TPOINT", "TPoint"},
    {"TRECT", "TRect"},
    {"COLORREF", "TColorRef"},
    {"OFSTRUCT", "TOFStruct"},
    {"DEBUGHOOKINFO", "TDebugHookInfo"},
    {"BITMAP", "TBitMap"},
    {"RGBTRIPLE", "TRGBTriple"},
    {"RGBQUAD", "TRGBQuad"},
    {"BITMAPCOREHEADER", "TBitmapCoreHeader"},
    {"BITMAPINFOHEADER", "TBitmapInfoHeader"},
    {"BITMAPINFO", "TBitmapInfo"},
    {"BITMAPCOREINFO", "TBitmapCoreInfo"},
    {"BITMAPFILEHEADER", "TBitmapFileHeader"},
    {"HANDLETABLE", "THandleTable"},
    {"METARECORD", "TMetaRecord"},
    {"METAHEADER", "TMetaHeader"},
    {"METAFILEPICT", "TMetaFilePict"},
    {"TEXTMETRIC", "TTextMetric"},
    {"NEWTEXTMETRIC", "TNewTextMetric"},
    {"LOGBRUSH", "TLogBrush"},
    {"LOGPEN", "TLogPen"},
    {"PATTERN", "TPattern"},
    {"PALETTEENTRY", "TPaletteEntry"},
    {"LOGPALETTE", "TLogPalette"},
    {"LOGFONT", "TLogFont"},
    {"ENUMLOGFONT", "TEnumLogFont"},
    {"PANOSE", "TPanose"},
    {"KERNINGPAIR", "TKerningPair"},
    {"OUTLINETEXTMETRIC", "TOutlineTextMetric"},
    {"FIXED", "TFixed"},
    {"MAT2", "TMat2"},
    {"GLYPHMETRICS", "TGlyphMetrics"},
    {"POINTFX", "TPointFX"},
    {"TTPOLYCURVE", "TTTPolyCurve"},
    {"TTPOLYGONHEADER", "TPolygonHeader"},
    {"ABC", "TABC"},
    {"RASTERIZER_STATUS", "TRasterizer_Status"},
    {"MOUSEHOOKSTRUCT", "TMouseHookStruct"},
    {"CBTACTIVATESTRUCT", "TCBTActivateStruct"},
    {"HARDWAREHOOKSTRUCT", "THardwareHookStruct"},
    {"EVENTMSG", "TEventMsg"},
    {"WNDCLASS", "TWndClass"},
    {"MSG", "TMsg"},
    {"MINMAXINFO", "TMinMaxInfo"},
    {"SEGINFO", "TSegInfo"},
    {"ACCEL", "TAccel"},
    {"PAINTSTRUCT", "TPaintStruct"},
    {"CREATESTRUCT", "TCreateStruct"},
    {"CBT_CREATEWND", "TCBT_CreateWnd"},
    {"MEASUREITEMSTRUCT", "TMeasureItemStruct"},
    {"DRAWITEMSTRUCT", "TDrawItemStruct"},
    {"DELETEITEMSTRUCT", "TDeleteItemStruct"},
    {"COMPAREITEMSTRUCT", "TCompareItemStruct"},
    {"WINDOWPOS", "TWindowPos"},
    {"WINDOWPLACEMENT", "TWindowPlacement"},
    {"NCCALCSIZE_PARAMS", "TNCCalcSize_Params"},
    {"SIZE", "TSize"},
    {"MENUITEMTEMPLATEHEADER", "TMenuItemTemplateHeader"},
    {"MENUITEMTEMPLATE", "TMenuItemTemplate"},
    {"DCB", "TDCB"},
    {"COMSTAT", "TComStat"},
    {"MDICREATESTRUCT", "TMDICreateStruct"},
    {"CLIENTCREATESTRUCT", "TClientCreateStruct"},
    {"MULTIKEYHELP", "TMultiKeyHelp"},
    {"HELPWININFO", "THelpWinInfo"},
    {"CTLSTYLE", "TCtlStyle"},
    {"CTLtype", "TCtltype"},
    {"CTLINFO", "TCtlInfo"},
    {"DDEADVISE", "TDDEAdvise"},
    {"DDEDATA", "TDDEData"},
    {"DDEPOKE", "TDDEPoke"},
    {"DDEAACK", "TDDEAck"},
    {"DEVMODE", "TDevMode"},
    {"KANJISTRUCT", "TKanjiStruct"},
}};

// The words are in upper case, so the text must have been through UpperStr, as
// ConvertSimpleTypedef does before it calls StripModifiers.
const std::array<const char*, ModifierTableSize> ModifierTable = {
    "PASCAL", "WINGAPI", "WINAPI", "APIENTRY", "EXPENTRY", "EXPORT", "CDECL",    "EXTERN", "HUGE",   "FAR",
    "NEAR",   "INLINE",  "AUTO",   "EXTERN",   "REGISTER", "STATIC", "VOLATILE", "SIGNED", "STRUCT",
};

// The whole text must equal a row's C name, so "CHAR*" matches but "CHAR *" does not. Without a
// match the answer is null, which callers must test.
const char* LookupType(std::string_view s) {
  for (const TypeRow& row : TypeTable)
    if (s == row.CName) return row.PascalName;
  return nullptr;
}

// ---------------------------------------------------------------------------
// String helpers

namespace {

bool EndsWithSpaceStar(const ShortStr& s) {
  const int n = s.Length();
  return n >= 2 && s[n] == '*' && s[n - 1] == ' ';
}

// Deletes the space of a trailing " *".
void CloseTrailingStar(ShortStr& s) {
  if (EndsWithSpaceStar(s)) Delete(s, s.Length() - 1, 1);
}

// The pointer form of a type text: "P" and the table's Pascal name without
// a leading "T", or "P" and the text itself when no row matches.
void WritePointerForm(TextFile& out, const ShortStr& t) {
  out.Write('P');
  if (const char* pascal = LookupType(t)) {
    std::string_view name(pascal);
    // "TRECT" is found as "TRect" and gives "PRect"; "INT" gives "PInteger".
    if (!name.empty() && name.front() == 'T') name.remove_prefix(1);
    out.Write(name);
  } else {
    // An unknown "FOO" gives "PFOO".
    out.Write(t.View());
  }
}

}  // namespace

void UpperStr(ShortStr& s) {
  for (int i = 1; i <= s.Length(); ++i)
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
}

void TabsToSpaces(ShortStr& s) {
  for (int i = 1; i <= s.Length(); ++i)
    if (s[i] == '\t') s[i] = ' ';
}

void FixPointerWords(ShortStr& s) {
  for (const char* word : {" PTR ", " STR "}) {
    for (int k = Pos(word, s); k > 0; k = Pos(word, s)) {
      // The blanks on both sides stay: "INT PTR X" becomes "INT * X". Each round removes the word
      // it found, so the loop ends.
      Delete(s, k + 1, 3);
      Insert("*", s, k + 1);
    }
  }
  for (const char* pair : {"(*", "*)"}) {
    // Parts brackets from stars, so "(*" becomes "( *" and "*)" becomes "* )"; the pair no longer
    // matches afterwards.
    for (int k = Pos(pair, s); k > 0; k = Pos(pair, s)) Insert(" ", s, k + 1);
  }
}

void TrimLeading(ShortStr& s) {
  // Stops at the last character, so a text of blanks keeps one; TrimTrailing removes it when
  // NormalizeSpaces calls both.
  int i = 1;
  while (i < s.Length() && IsBlank(s[i])) ++i;
  if (i > 1) s = Copy(s, i, ShortStr::MaxLength);
}

void TrimTrailing(ShortStr& s) {
  while (!s.Empty() && IsBlank(s.Last())) s.SetLength(s.Length() - 1);
}

void NormalizeSpaces(ShortStr& s) {
  TrimLeading(s);
  TrimTrailing(s);
  // The index stays put after a deletion, so a run of blanks shrinks to one. The last character
  // needs no look, as trimming has left no blank there.
  for (int i = 2; i < s.Length();) {
    if (s[i] == ' ' && s[i - 1] == ' ')
      Delete(s, i, 1);
    else
      ++i;
  }
  // "CHAR * X" becomes "CHAR* X". The last character is not examined, so "CHAR *" keeps its blank;
  // StripModifiers and WriteConvertedType close that one themselves.
  for (int j = 2; j < s.Length();) {
    if (s[j] == '*' && s[j - 1] == ' ')
      Delete(s, j - 1, 1);
    else
      ++j;
  }
}

void StripModifiers(ShortStr& s) {
  for (const char* word : ModifierTable) {
    const int wordLen = static_cast<int>(std::strlen(word));
    for (;;) {
      const int k = Pos(word, s);
      if (k == 0) break;
      // The word must stand alone: "SIGNED" inside "UNSIGNED INT" is left, and so is "FAR" in
      // "FARPROC" by the test of the character after it. Either break ends the search for this
      // word.
      if (k > 1 && IsIdentChar(s[k - 1])) break;
      const int after = k + wordLen;
      if (after <= s.Length()) {
        const char c = s[after];
        if (c != ' ' && c != ')' && c != '*' && c != ';') break;
      }
      Delete(s, k, wordLen);
      // Without FAR, "CHAR FAR*" is "CHAR *"; the loop below closes the gap so that the table's
      // "CHAR*" can match.
      NormalizeSpaces(s);
      while (EndsWithSpaceStar(s)) Delete(s, s.Length() - 1, 1);
      if (s.Empty()) break;
    }
  }
  NormalizeSpaces(s);
}

// Writes the Pascal type for s and uses s up on the way, so callers must not need the text
// afterwards. DropLast allows a last word that is not part of the type.
void WriteConvertedType(TextFile& out, ShortStr& s, bool DropLast) {
  NormalizeSpaces(s);
  if (s.Empty()) {
    // Nothing is left when the text held only modifiers; C then means int.
    out.Write("Integer");
    return;
  }
  CloseTrailingStar(s);
  // The table comes before the pointer rules, or "VOID*" would not become "Pointer" and "PATTERN"
  // would be taken for a pointer because of its first letter.
  if (const char* pascal = LookupType(s)) {
    out.Write(pascal);
    return;
  }
  if (s.Last() == '*') {
    s.SetLength(s.Length() - 1);
    CloseTrailingStar(s);
    WritePointerForm(out, s);
    return;
  }
  if (s[1] == 'P' || (s.Length() >= 2 && s[2] == 'P' && (s[1] == 'L' || s[1] == 'N'))) {
    // "LPINT" loses two letters and gives "PInteger"; "PFOO" loses one and gets it back, as "FOO"
    // is not in the table.
    Delete(s, 1, s[1] == 'P' ? 1 : 2);
    WritePointerForm(out, s);
    return;
  }
  // Reached only when the whole text matched nothing, so "UNSIGNED INT" is already "Word" and
  // keeps its last word. "INT COUNT" drops "COUNT" and is converted again as "INT".
  if (DropLast) {
    const auto last = s.View().rfind(' ');
    if (last == std::string_view::npos) {
      out.Write(s.View());
      return;
    }
    s.SetLength(static_cast<int>(last));
    while (!s.Empty() && s.Last() == ' ') s.SetLength(s.Length() - 1);
    // Passing false limits this to one dropped word.
    WriteConvertedType(out, s, false);
    return;
  }
  out.Write(s.View());
}

// Writes at most one Pascal keyword for a parameter and takes its C mark out of s, leaving the
// rest for the type conversion.
void WriteParamModifier(TextFile& out, ShortStr& s) {
  if (int k = Pos("const ", s); k > 0) {
    out.Write("const ");
    // Five of the six characters go; the blank stays so that the words on either side do not join.
    Delete(s, k, 5);
  } else if (int k2 = Pos("const*", s); k2 > 0) {
    out.Write("const ");
    // The star stays, as it belongs to the type: "char const*" leaves "char*".
    Delete(s, k2, 5);
  } else if (int k3 = Pos("&", s); k3 > 0) {
    out.Write("var ");
    Delete(s, k3, 1);
  }
  NormalizeSpaces(s);
}

}  // namespace lumbrik
