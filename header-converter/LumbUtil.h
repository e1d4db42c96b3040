// LumbUtil: the conversion engine's strings, its text files, the string
// helpers every pass uses, and the C-to-Pascal type tables.
//
// Engine strings are length-prefixed strings of at most 255 single-byte
// characters, positions counted from 1. The free functions Pos, Delete,
// Insert and Copy keep the classic edge rules on which the passes rely:
// an insertion that would grow the text past its capacity loses the end,
// deletes and copies out of range do nothing or give the empty string.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumbrik {

// ---------------------------------------------------------------------------
// Engine strings

// Whether the engine's text is UTF-8 (the header being converted is): a text
// cut to a string's capacity, or a line cut at 255 bytes, then loses a
// character that does not fit whole instead of a part of it. Off, a cut
// keeps exactly the first bytes. A conversion sets it for its own run, on its
// own thread: conversions on other threads keep theirs.
inline thread_local bool Utf8Text = false;

// How many bytes of s to keep when at most room of them fit.
inline std::size_t FittingLength(std::string_view s, std::size_t room) {
  if (s.size() <= room) return s.size();
  std::size_t n = room;
  if (Utf8Text)
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

template <int N>
class BasicShortStr {
  static_assert(N > 0 && N <= 255, "an engine string holds at most 255 characters");

 public:
  static constexpr int MaxLength = N;

  BasicShortStr() = default;
  BasicShortStr(std::string_view s) { Assign(s); }
  BasicShortStr(const char* s) { Assign(std::string_view(s)); }
  BasicShortStr(const std::string& s) { Assign(std::string_view(s)); }
  template <int M>
  BasicShortStr(const BasicShortStr<M>& other) {
    Assign(other.View());
  }

  BasicShortStr& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  BasicShortStr& operator=(const char* s) {
    Assign(std::string_view(s));
    return *this;
  }
  BasicShortStr& operator=(const std::string& s) {
    Assign(std::string_view(s));
    return *this;
  }

  int Length() const { return len_; }
  bool Empty() const { return len_ == 0; }
  void Clear() { len_ = 0; }

  // Characters by position, 1 to Length().
  char operator[](int i) const {
    assert(i >= 1 && i <= len_);
    return buf_[i - 1];
  }
  char& operator[](int i) {
    assert(i >= 1 && i <= len_);
    return buf_[i - 1];
  }
  // The last character; the string must not be empty.
  char Last() const {
    assert(len_ > 0);
    return buf_[len_ - 1];
  }

  std::string_view View() const { return std::string_view(buf_.data(), len_); }
  operator std::string_view() const { return View(); }
  std::string Str() const { return std::string(View()); }

  // Shortens the text to n characters; a larger n changes nothing.
  void SetLength(int n) {
    if (n >= 0 && n < len_) len_ = static_cast<std::uint8_t>(n);
  }

  // Appends, keeping at most N characters.
  BasicShortStr& operator+=(std::string_view s) {
    const int n = static_cast<int>(FittingLength(s, static_cast<std::size_t>(N - len_)));
    std::copy_n(s.data(), n, buf_.data() + len_);
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  BasicShortStr& operator+=(char c) { return *this += std::string_view(&c, 1); }

  friend bool operator==(const BasicShortStr& a, std::string_view b) { return a.View() == b; }

 private:
  void Assign(std::string_view s) {
    const int n = static_cast<int>(FittingLength(s, N));
    // s may point into this very string; copy_n moves forward, which is safe
    // because the source never starts before the destination here.
    std::copy_n(s.data(), n, buf_.data());
    len_ = static_cast<std::uint8_t>(n);
  }

  std::uint8_t len_ = 0;
  std::array<char, N> buf_{};
};

using ShortStr = BasicShortStr<255>;

template <int N>
ShortStr operator+(const BasicShortStr<N>& a, std::string_view b) {
  ShortStr r(a);
  r += b;
  return r;
}
template <int N>
ShortStr operator+(std::string_view a, const BasicShortStr<N>& b) {
  ShortStr r(a);
  r += b.View();
  return r;
}
template <int N, int M>
ShortStr operator+(const BasicShortStr<N>& a, const BasicShortStr<M>& b) {
  ShortStr r(a);
  r += b.View();
  return r;
}

// Position of the first occurrence of sub in s (bytes compared exactly);
// 0 when there is none or sub is empty.
template <int N>
int Pos(std::string_view sub, const BasicShortStr<N>& s) {
  if (sub.empty()) return 0;
  const auto at = s.View().find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Deletes count characters from index on. Nothing happens when index is
// below 1 or beyond the length or count is below 1; a count past the end
// deletes up to the end.
template <int N>
void Delete(BasicShortStr<N>& s, int index, int count) {
  const int len = s.Length();
  if (index < 1 || index > len || count < 1) return;
  count = std::min(count, len - index + 1);
  std::string t(s.View());
  t.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
  s = t;
}

// Inserts src at index. An index below 1 counts as 1, one beyond the length
// appends; whatever would stand beyond the capacity is lost.
template <int N>
void Insert(std::string_view src, BasicShortStr<N>& s, int index) {
  const int len = s.Length();
  index = std::clamp(index, 1, len + 1);
  std::string t(s.View());
  t.insert(static_cast<std::size_t>(index - 1), src);
  s = t;
}

// count characters from index on. An index below 1 counts as 1; an index
// beyond the length or a negative count gives the empty string; a count past
// the end stops at the end.
template <int N>
BasicShortStr<N> Copy(const BasicShortStr<N>& s, int index, int count) {
  const int len = s.Length();
  if (index < 1) index = 1;
  if (index > len || count < 0) return {};
  count = std::min(count, len - index + 1);
  return BasicShortStr<N>(s.View().substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

// Characters with codes below 33 are blanks to the trimming routines; bytes
// from 128 up are characters like any other.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) < 33; }
// Letters A-Z a-z, digits and "_".
inline bool IsIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// ---------------------------------------------------------------------------
// Text files

// A failed file operation of the engine. The message names the error and the
// file ("Disk full while writing /x/ZLIB.~PA").
class LumbIOError : public std::runtime_error {
 public:
  LumbIOError(int code, const std::string& message, std::string file)
      : std::runtime_error(message), code_(code), file_(std::move(file)) {}
  int Code() const { return code_; }  // the system's error number
  const std::string& File() const { return file_; }

 private:
  int code_;
  std::string file_;
};

// Throws LumbIOError for error number err, raised while doing `what`
// ("writing", "creating", ...) to `file`; `reason` words an error that has no name here.
[[noreturn]] void RaiseIOError(int err, std::string_view what, const std::string& file, std::string_view reason = {});

// A text file read or written line by line. A line read ends at LF, CR LF
// or a CR that no LF follows; a line longer than
// 255 bytes keeps its first 255 and the rest of it is skipped (in
// Utf8Text, a character that the cut would split goes with the rest); a
// Ctrl-Z ends the input. Every line written ends with CR LF. Every operation is
// checked at once and raises LumbIOError on failure. Opening a file that is
// already open closes it first.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile() {
    CloseQuietly();
    ForgetWritten();
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  const std::string& Name() const { return name_; }
  bool IsOpen() const { return f_ != nullptr; }
  bool IsReading() const { return f_ != nullptr && reading_; }

  // Opens an existing file for reading.
  void Reset(const std::string& name);
  // As Reset, but answers false instead of raising when the file cannot be
  // opened for reading (missing, unreadable, a folder, a named pipe or any
  // other file that is not a regular file, which is refused without waiting).
  bool TryReset(const std::string& name);
  // Creates the file, or empties an existing one, for writing.
  void Rewrite(const std::string& name);
  // Writes into memory; name is what error messages call it. After Close,
  // Written() gives the text until the next open or ForgetWritten.
  void RewriteInMemory(const std::string& name);
  std::string_view Written() const;
  void ForgetWritten() noexcept;

  // True when no character is left before the end of the file or a Ctrl-Z.
  bool Eof();
  void ReadLn(ShortStr& line);
  // Whether the line that ReadLn gave last was longer than 255 bytes.
  bool LastLineCut() const { return lastLineCut_; }
  // Whether the text from the reading position to the end of the input is
  // UTF-8; the position stays where it was.
  bool RestIsUtf8();
  // At the start of the file, steps over UTF-8's byte-order mark (EF BB BF)
  // when the file begins with it; anywhere else, or without the mark, the
  // position stays where it was.
  void SkipByteOrderMark();

  void Write(std::string_view text);
  void Write(char c) { Write(std::string_view(&c, 1)); }
  void WriteLn(std::string_view text = {});

  // The reading position, and a return to one that Tell gave (which also
  // forgets whether the input was at its end).
  std::int64_t Tell();
  void Seek(std::int64_t position);

  void Close();
  // Closes without reporting errors (used while giving up a conversion).
  void CloseQuietly() noexcept;

 private:
  void Open(const std::string& name, const char* mode, bool reading, std::string_view what);
  void RequireOpen(bool reading);

  std::FILE* f_ = nullptr;
  char* memory_ = nullptr;  // what RewriteInMemory's stream wrote
  std::size_t memorySize_ = 0;
  std::string name_;
  bool reading_ = false;
  bool lastLineCut_ = false;
};

// Erases a file; raises LumbIOError when it cannot.
void EraseFile(const std::string& name);

// ---------------------------------------------------------------------------
// Type tables

struct TypeRow {
  const char* CName;
  const char* PascalName;
};
inline constexpr int TypeTableSize = 103;
inline constexpr int ModifierTableSize = 19;
// C type names and their Pascal names, searched in row order (row 1 first).
extern const std::array<TypeRow, TypeTableSize> TypeTable;
// C modifier words removed from types, in the order they are processed.
extern const std::array<const char*, ModifierTableSize> ModifierTable;

// The Pascal name of the first row whose C name equals s exactly, or
// nullptr.
const char* LookupType(std::string_view s);

// ---------------------------------------------------------------------------
// String helpers; each edits its argument in place.

void UpperStr(ShortStr& s);         // a-z to A-Z, nothing else
void TabsToSpaces(ShortStr& s);     // every tab becomes one space
void FixPointerWords(ShortStr& s);  // " PTR "/" STR " to " * ", "(*" to "( *", "*)" to "* )"
void TrimLeading(ShortStr& s);      // leading blanks, never the last character
void TrimTrailing(ShortStr& s);     // trailing blanks
void NormalizeSpaces(ShortStr& s);  // trim, collapse spaces, no space before an inner "*"
void StripModifiers(ShortStr& s);   // removes the ModifierTable words

// Writes to out the Pascal type for the C type in s (s changes on the way).
// With DropLast a trailing word that cannot be converted is dropped.
void WriteConvertedType(TextFile& out, ShortStr& s, bool DropLast);
// Writes "const " or "var " when s holds a const or reference marker, and
// removes the marker from s.
void WriteParamModifier(TextFile& out, ShortStr& s);

}  // namespace lumbrik
