#include "filebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "filesyscalls.h"

namespace {

constexpr FileSysCalls SystemCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd) { return ::close(fd); },
    [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
    [](int fd, const void* buffer, size_t count, off_t offset) { return ::pwrite(fd, buffer, count, offset); },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* path, struct stat* st) { return ::lstat(path, st); },
    [](const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); },
    [](int dirFd, const char* path, int mode, int flags) { return ::faccessat(dirFd, path, mode, flags); },
    [](int fd, int mode, off_t offset, off_t length) { return ::fallocate(fd, mode, offset, length); },
    [](int fd, off_t length) { return ::ftruncate(fd, length); },
    [](int fd) { return ::fsync(fd); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
};

}  // namespace

FileSysCalls fileSysCalls = SystemCalls;

FileSysCalls SystemFileSysCalls() { return SystemCalls; }

namespace {

FileSysCalls& sys = fileSysCalls;

std::string Reason(int err) { return std::system_category().message(err); }

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) sys.close(fd);
  }
};

// The error number that goes with NotRegularFileReason.
int NotRegularCode(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// A file whose content cannot be held in memory: its size cannot be
// reserved, or the content outgrows what can be had while it is read.
constexpr int TooLargeCode = ENOMEM;
const char* const TooLargeReason = "The file is too large to hold in memory";

}  // namespace

bool FitsInMemory(const std::function<void()>& fill) {
  try {
    fill();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

std::string NotRegularFileReason(unsigned int mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "Is a folder, not a regular file";
  if (S_ISFIFO(mode)) return "Is a named pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  return "Not a regular file";
}

std::string ReadFileBytes(const std::string& fileName) {
  auto cannotOpen = [&](int err, const std::string& reason) {
    throw FileReadError("File '" + fileName + "' cannot be opened for reading" + (reason.empty() ? "" : ": " + reason),
                        err, reason.empty() ? Reason(err) : reason);
  };
  auto cannotRead = [&](int err, const std::string& reason = "") {
    const std::string why = reason.empty() ? Reason(err) : reason;
    throw FileReadError("File '" + fileName + "' cannot be read: " + why, err, why);
  };
  // Opened without waiting, so that a named pipe nobody writes to cannot hold
  // the program up; only a regular file is read.
  Fd in{sys.open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0)};
  if (in.fd < 0) {
    const int err = errno;
    // A socket cannot be opened at all, nor a folder the user may not list;
    // say what it is.
    struct stat st;
    if (sys.stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      cannotOpen(NotRegularCode(st.st_mode), NotRegularFileReason(st.st_mode));
    // A file that is not there is the message alone; any other failure
    // says why.
    cannotOpen(err, err == ENOENT ? "" : Reason(err));
  }
  struct stat st;
  if (sys.fstat(in.fd, &st) != 0) cannotRead(errno);
  if (!S_ISREG(st.st_mode)) cannotOpen(NotRegularCode(st.st_mode), NotRegularFileReason(st.st_mode));
  std::string bytes;
  const bool fits = FitsInMemory([&] {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = sys.read(in.fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        cannotRead(errno);
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  });
  if (!fits) cannotRead(TooLargeCode, TooLargeReason);
  return bytes;
}

bool IsUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t more;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0)
        lo = 0xA0;  // no overlong forms
      else if (c == 0xED)
        hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0)
        lo = 0x90;
      else if (c == 0xF4)
        hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (n - i <= more) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string_view LineEndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::CrLf: break;
  }
  return "\r\n";
}

LineEnd MostCommonLineEnd(std::string_view text) {
  std::size_t crlf = 0, lf = 0, cr = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '\n') {
      ++lf;
    } else if (text[i] == '\r') {
      if (i + 1 < n && text[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else {
        ++cr;
      }
    }
  }
  if (lf > crlf && lf >= cr) return LineEnd::Lf;
  if (cr > crlf && cr > lf) return LineEnd::Cr;
  return LineEnd::CrLf;
}

PaneText DecodeFileText(std::string_view bytes, const std::string& fileName) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos)
    throw std::runtime_error("File '" + fileName + "' holds a NUL byte (at byte " + std::to_string(nul) +
                             ") and cannot be opened as text");
  PaneText text;
  text.form.lineEnd = MostCommonLineEnd(bytes);
  // The mark says how the file is written, whatever text follows it; it is
  // no text to edit, and the rest reads as it would without it.
  text.form.byteOrderMark = bytes.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark;
  if (text.form.byteOrderMark) bytes.remove_prefix(Utf8ByteOrderMark.size());
  if (IsUtf8(bytes)) {
    text.utf8 = std::string(bytes);
  } else {
    text.utf8 = Latin1ToUtf8(bytes);
    text.form.latin1 = true;
  }
  return text;
}

namespace {

// How many bytes the UTF-8 character at `i` has when a single-byte
// (Latin-1) file can hold it: 1 up to U+007F, 2 for U+0080 to U+00FF (the
// two-byte forms led by C2 and C3); 0 when it cannot.
std::size_t Latin1CharLength(std::string_view utf8, std::size_t i) {
  const auto c = static_cast<unsigned char>(utf8[i]);
  if (c < 0x80) return 1;
  if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
    return 2;
  return 0;
}

}  // namespace

std::string EncodeFileText(std::string_view utf8, const FileForm& form, const std::string& fileName) {
  std::string out;
  out.reserve(utf8.size() + Utf8ByteOrderMark.size());
  if (form.byteOrderMark) out += Utf8ByteOrderMark;
  if (!form.latin1) {
    out += utf8;
    return out;
  }
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    switch (Latin1CharLength(utf8, i)) {
      case 1: out += static_cast<char>(c); break;
      case 2:
        out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        ++i;
        break;
      default:
        throw std::runtime_error("File '" + fileName + "' was not written: line " +
                                 std::to_string(FirstLineBeyondLatin1(utf8).value_or(1)) +
                                 " holds a character that a single-byte (Latin-1) file cannot hold");
    }
  }
  return out;
}

std::optional<int> FirstLineBeyondLatin1(std::string_view utf8) {
  int line = 1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n' || (c == '\r' && (i + 1 == utf8.size() || utf8[i + 1] != '\n'))) ++line;
    const std::size_t length = Latin1CharLength(utf8, i);
    if (length == 0) return line;
    i += length - 1;
  }
  return std::nullopt;
}

namespace {

std::string Note(FileWriteError::OldFile old) {
  switch (old) {
    case FileWriteError::OldFile::Kept: return "the file was left as it was";
    case FileWriteError::OldFile::Damaged: return "the file is damaged";
    case FileWriteError::OldFile::None: break;
  }
  return "";
}

}  // namespace

std::string FileWriteError::OldFileNote() const { return Note(old_); }

namespace {

using OldFile = FileWriteError::OldFile;

[[noreturn]] void Fail(const std::string& fileName, const std::string& what, int err, OldFile old,
                       std::string reason = "") {
  if (reason.empty()) reason = Reason(err);
  const std::string note = Note(old);
  throw FileWriteError("File '" + fileName + "' " + what + ": " + reason + (note.empty() ? "" : "; " + note), err,
                       reason, old);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name stands for, symbolic links followed (also to a file that
// does not exist yet, so the rename replaces or makes the file the link names
// and not the link), and what lstat says of it.
struct Target {
  std::string name;
  bool exists = false;
  struct stat st {};
};

// As many links as the system itself follows before it calls it a loop.
constexpr int MaxLinks = 40;

Target TargetOf(const std::string& fileName) {
  auto fail = [&](int err) { Fail(fileName, "cannot be written", err, OldFile::None); };
  Target t;
  t.name = fileName;
  for (int links = 0;; ++links) {
    if (sys.lstat(t.name.c_str(), &t.st) != 0) {
      // Only a name that is not there is a new file; any other error may
      // hide a file (or a link) that must not be replaced.
      if (errno == ENOENT) return t;
      fail(errno);
    }
    if (!S_ISLNK(t.st.st_mode)) {
      t.exists = true;
      return t;
    }
    if (links == MaxLinks) fail(ELOOP);
    std::string link(static_cast<std::size_t>(t.st.st_size > 0 ? t.st.st_size + 1 : PATH_MAX), '\0');
    for (;;) {
      const ssize_t n = sys.readlink(t.name.c_str(), link.data(), link.size());
      if (n < 0) fail(errno);
      if (n == 0) fail(ENOENT);
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);  // the link grew since lstat
    }
    t.name = link.front() == '/' ? link : FolderOf(t.name) + "/" + link;
  }
}

// Writes all of bytes at offset; false with errno set when a write fails.
// `written` counts the bytes that reached the file.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        sys.pwrite(fd, bytes.data() + written, bytes.size() - written, offset + static_cast<off_t>(written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = sys.read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

int Retrying(const std::function<int()>& call) {
  int r;
  while ((r = call()) != 0 && errno == EINTR) {
  }
  return r;
}

// Cuts the file to `length` when it is longer, and only then: a cut is one
// more call that can fail. A size that cannot be learnt is a failure, or,
// with `cutUnknown`, a reason to cut all the same. False with errno set when
// the size or the cut fails.
bool CutWhenLonger(int fd, std::size_t length, bool cutUnknown) {
  struct stat st;
  if (sys.fstat(fd, &st) != 0) {
    if (!cutUnknown) return false;
  } else if (st.st_size <= static_cast<off_t>(length)) {
    return true;
  }
  return Retrying([&] { return sys.ftruncate(fd, static_cast<off_t>(length)); }) == 0;
}

// Writes the file over its old content. The old content is read first; the
// space is asked for before a byte of it is touched, and when anything
// fails the old length and bytes are put back, so the file holds the old
// content or the new one, unless putting it back fails as well.
void WriteInPlace(const std::string& fileName, const std::string& target, std::string_view bytes) {
  auto kept = [&](int err, const std::string& reason = "") {
    Fail(fileName, "cannot be written", err, OldFile::Kept, reason);
  };
  Fd out{sys.open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0)};
  if (out.fd < 0) kept(errno);
  struct stat st;
  if (sys.fstat(out.fd, &st) != 0) kept(errno);
  if (!S_ISREG(st.st_mode)) kept(NotRegularCode(st.st_mode), NotRegularFileReason(st.st_mode));
  std::string old;
  bool read = false;
  int readErr = 0;
  if (!FitsInMemory([&] {
        old.reserve(static_cast<std::size_t>(st.st_size));
        read = ReadAll(out.fd, old);
        readErr = errno;
      }))
    kept(TooLargeCode, TooLargeReason);
  if (!read) kept(readErr);

  bool touched = false;  // whether bytes of the old content may have changed
  // The note follows what the file holds afterwards: the old content once
  // its bytes are back and nothing is left beyond them. A flush that fails
  // then is no reason to call the file damaged: it holds the old content.
  auto putBack = [&](int err) {
    std::size_t written;
    bool ok = !touched || WriteAllAt(out.fd, old, 0, written);
    ok = ok && CutWhenLonger(out.fd, old.size(), true);
    if (ok && touched) (void)sys.fsync(out.fd);
    Fail(fileName, "cannot be written", err, ok ? OldFile::Kept : OldFile::Damaged);
  };

  // A full disk or a size limit shows here. A reservation that fails may
  // still have made the file longer; putBack cuts it again. A file system
  // that cannot reserve space just goes on.
  if (bytes.size() > old.size() &&
      Retrying([&] { return sys.fallocate(out.fd, 0, 0, static_cast<off_t>(bytes.size())); }) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
    putBack(errno);
  std::size_t written = 0;
  const bool wrote = WriteAllAt(out.fd, bytes, 0, written);
  const int writeErr = errno;
  if (written > 0) touched = true;
  if (!wrote) putBack(writeErr);
  // A file longer than the new text now (a shorter text, or bytes another
  // program added since the file was read) is cut to the new length; one
  // that has it already is left alone. A cut that fails puts the old
  // content back.
  touched = true;
  if (!CutWhenLonger(out.fd, bytes.size(), false)) putBack(errno);
  if (sys.fsync(out.fd) != 0) putBack(errno);
  // The content is on disk: an error of close cannot lose it any more.
  const int fd = out.fd;
  out.fd = -1;
  sys.close(fd);
}

// Attempts at a free temporary name before giving up.
constexpr int TempNameTries = 100;

// Makes a temporary file in folder, closed on exec; its name goes to temp.
// A file that replaces an existing one starts private (its mode is set
// later); a new file gets the mode the umask allows, applied by the system
// as it creates the file. -1 with errno set when none can be made.
int CreateTemp(const std::string& folder, bool replacing, std::string& temp) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<unsigned long long> counter{0};
  for (int attempt = 0; attempt < TempNameTries; ++attempt) {
    // Time, process and a count, mixed: names differ between threads and
    // processes, and O_EXCL settles the rare clash.
    unsigned long long r =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    r = (r ^ (r >> 30)) * 0xBF58476D1CE4E5B9ULL;
    r = (r ^ (r >> 27)) * 0x94D049BB133111EBULL;
    r ^= r >> 31;
    std::string suffix(6, 'x');
    for (char& c : suffix) {
      c = letters[r % (sizeof letters - 1)];
      r /= sizeof letters - 1;
    }
    temp = folder + "/.kestrom-" + suffix;
    const int fd = sys.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void WriteFileAtomic(const std::string& fileName, std::string_view bytes) {
  const Target t = TargetOf(fileName);
  const std::string& target = t.name;
  const bool exists = t.exists;
  const OldFile old = exists ? OldFile::Kept : OldFile::None;
  if (exists) {
    // A folder, a pipe or a device is not replaced by a plain file.
    if (!S_ISREG(t.st.st_mode))
      Fail(fileName, "cannot be written", NotRegularCode(t.st.st_mode), OldFile::None,
           NotRegularFileReason(t.st.st_mode));
    // The rename needs only the folder's permission; a file the user may not
    // write stays as it is, as it would for a write in place.
    if (sys.faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(fileName, "cannot be written", errno, old);
  }
  const mode_t mode = t.st.st_mode & 07777;

  // The temporary file sits in the target's folder, so the rename never
  // crosses file systems and replaces the file in one step.
  const std::string folder = FolderOf(target);
  std::string temp;
  Fd out{CreateTemp(folder, exists, temp)};
  if (out.fd < 0) {
    const int err = errno;
    // A folder that takes no new file: a file that may be written is
    // written in place, as editors do.
    if (exists) return WriteInPlace(fileName, target, bytes);
    Fail(fileName, "cannot be created", err, old);
  }
  auto discard = [&](int err) {
    sys.close(out.fd);
    out.fd = -1;
    sys.unlink(temp.c_str());
    Fail(fileName, "cannot be written", err, old);
  };
  std::size_t written;
  if (!WriteAllAt(out.fd, bytes, 0, written)) discard(errno);
  if (exists) {
    if (sys.fchmod(out.fd, mode) != 0) discard(errno);
    if (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid()) {
      // Kept where allowed: the owner needs root, the group membership.
      if (sys.fchown(out.fd, t.st.st_uid, t.st.st_gid) != 0)
        (void)sys.fchown(out.fd, static_cast<uid_t>(-1), t.st.st_gid);
      // A change of owner clears the set-id bits.
      if (sys.fchmod(out.fd, mode) != 0) discard(errno);
    }
  }
  if (sys.fsync(out.fd) != 0) discard(errno);
  const int fd = out.fd;
  out.fd = -1;
  if (sys.close(fd) != 0) {
    const int err = errno;
    sys.unlink(temp.c_str());
    Fail(fileName, "cannot be written", err, old);
  }
  if (sys.rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    sys.unlink(temp.c_str());
    // Refused for this file alone (a file mounted in place; another user's
    // file in a sticky folder) while the file itself may be written.
    if (exists && (err == EBUSY || err == EPERM)) return WriteInPlace(fileName, target, bytes);
    Fail(fileName, "cannot be replaced", err, old);
  }
  // The new name on disk too.
  Fd dirFd{sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)};
  if (dirFd.fd >= 0) (void)sys.fsync(dirFd.fd);
}
