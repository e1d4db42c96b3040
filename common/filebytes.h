// Files as the panes read and write them. A file's bytes are kept exactly:
// a leading byte-order mark is held aside by the pane, whatever follows it;
// text that is valid UTF-8 goes to the pane as it is, and any other text is
// read as Latin-1, one character a byte, and written back the same way, so
// a file saves to the bytes it was opened from. A NUL byte is refused, because the
// pane would cut the text there.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// UTF-8's byte-order mark: at the very start of a file it tells how the
// file is written and is no part of its text.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Runs `fill`, which takes memory for a text; false when the memory cannot
// be had (std::bad_alloc) or the text is longer than a string can hold
// (std::length_error). Any other exception goes on.
bool FitsInMemory(const std::function<void()>& fill);

// The whole file. Throws FileReadError "File '<name>' cannot be opened for
// reading" when it does not exist, the same followed by the reason when it
// cannot be opened otherwise ("Permission denied") or is not a regular file
// (a folder, a named pipe, a device, a socket), which is refused without
// waiting or reading, or a message naming the file and the reason when
// reading fails ("The file is too large to hold in memory", code ENOMEM,
// when its content cannot be held).
std::string ReadFileBytes(const std::string& fileName);

// Why a file of this type (st_mode from stat) cannot be read or written as
// text ("Is a folder, not a regular file", "Is a named pipe, not a regular
// file"); "" for a regular file.
std::string NotRegularFileReason(unsigned int mode);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);

std::string Latin1ToUtf8(std::string_view bytes);

// The line ends a text can have.
enum class LineEnd { CrLf, Lf, Cr };

// The bytes of a line end: "\r\n", "\n" or "\r".
std::string_view LineEndBytes(LineEnd end);

// The line end `text` uses most, counting CR LF as one: LF when it
// outnumbers CR LF and is not outnumbered by a lone CR, a lone CR when it
// outnumbers both, otherwise CR LF (the programs' own, also for a text
// with no line end).
LineEnd MostCommonLineEnd(std::string_view text);

// What belongs to a file rather than to the text a pane shows of it: a pane
// holds it aside, and Save writes the text in it.
struct FileForm {
  // The file starts with UTF-8's byte-order mark, which is no part of the
  // text: Save writes it first.
  bool byteOrderMark = false;
  // The file is not UTF-8 and is read one character a byte (Latin-1).
  bool latin1 = false;
  // The line end a new line takes: the file's most common.
  LineEnd lineEnd = LineEnd::CrLf;
  // The line end after the file's last line, where a pane holds it aside
  // and shows no empty line after it: Save writes it after the text. None
  // when the last line has none, and for a pane that shows every line end
  // as part of its text.
  std::optional<LineEnd> heldLastLineEnd;

  friend bool operator==(const FileForm&, const FileForm&) = default;
};

// A file's text for a pane, and the file's form.
struct PaneText {
  std::string utf8;
  FileForm form;
};

// The pane text of a file's bytes: a leading byte-order mark held aside in
// the form, whatever follows it; the rest valid UTF-8 as it is, any other
// bytes one character a byte. Throws
// std::runtime_error naming the file and the offset when the bytes hold a
// NUL.
PaneText DecodeFileText(std::string_view bytes, const std::string& fileName);

// The bytes to write for a pane's UTF-8 text in the file's form: the
// byte-order mark first when the file has one, then the text itself or, for
// a single-byte file, one byte a character. Throws std::runtime_error
// naming the file and the line when a character has no single byte (above
// U+00FF); FirstLineBeyondLatin1 tells beforehand.
std::string EncodeFileText(std::string_view utf8, const FileForm& form, const std::string& fileName);

// The 1-based line of the first character of a UTF-8 text that a
// single-byte (Latin-1) file cannot hold, that is one above U+00FF; none
// when every character fits. CR LF, LF and a lone CR each end a line.
std::optional<int> FirstLineBeyondLatin1(std::string_view utf8);

// A file that could not be read or written: the message names the file and
// the reason; Code() is the system's error number.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, int code, std::string reason)
      : std::runtime_error(message), code_(code), reason_(std::move(reason)) {}
  int Code() const { return code_; }
  // The reason alone ("Permission denied").
  const std::string& Reason() const { return reason_; }

 private:
  int code_;
  std::string reason_;
};

class FileReadError : public FileError {
 public:
  using FileError::FileError;
};

class FileWriteError : public FileError {
 public:
  // What became of the file that was there before the write.
  enum class OldFile {
    None,     // there was none, or it is not known whether there was one
    Kept,     // it holds its old content, as it did before the write
    Damaged,  // it was written in place and its old content could not be put back
  };
  FileWriteError(const std::string& message, int code, std::string reason, OldFile old = OldFile::None)
      : FileError(message, code, std::move(reason)), old_(old) {}
  OldFile Old() const { return old_; }
  // "the file was left as it was", "the file is damaged", or "" for None;
  // the message ends with it.
  std::string OldFileNote() const;

 private:
  OldFile old_;
};

// Writes `bytes` as the whole file: into a temporary file in the file's own
// folder, then renamed over it, so the file is replaced completely or not at
// all. A replaced file keeps its mode (and, where allowed, its owner); a new
// one gets what the umask allows. A symbolic link keeps pointing at the file
// it named, which is replaced (or made). A file the user may not write is
// refused, as a write in place would refuse it. Where the folder takes no
// new file but the file itself may be written, the file is written in place
// and flushed to disk, as it is when the rename is refused for the file alone
// (a file mounted in place, another user's file in a sticky folder). Then the
// old content is read first and the space asked for, and a write that fails
// puts the old length and bytes back; only when that fails too is the file
// reported damaged. After the write a file longer than the new text is cut
// to its length (one that has it already needs no cut), so bytes another
// program added since it was read do not stay. Since the old
// content must be read, a file that may be written but not read (mode 0220)
// is refused there: "Permission denied; the file was left as it was", as is
// one too large to hold in memory: "The file is too large to hold in memory;
// the file was left as it was" (code ENOMEM). A file that is not a regular
// file (a folder, a named pipe, a device, a socket), a loop of symbolic links
// and a name whose lstat or readlink fails are refused before anything is
// written, with no note. Throws FileWriteError naming the file and the reason
// and, for a file that was there, ending "; the file was left as it was" or
// "; the file is damaged"; no temporary file is left behind.
//
// A replaced file is a new file: other hard links to the old one keep the old
// content. A file written in place changes for every link.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);
