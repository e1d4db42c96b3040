#include "filebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace {

std::string Reason(int err) { return std::system_category().message(err); }

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string FolderOf(const std::string& path);

// The file a name stands for: symbolic links are followed, also to a file
// that does not exist yet, so the rename replaces (or makes) the file the
// link names and not the link. A loop of links is left to the write to
// report.
std::string TargetOf(const std::string& fileName) {
  std::string name = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
    if (n <= 0) return name;
    link.resize(static_cast<std::size_t>(n));
    name = link.front() == '/' ? link : FolderOf(name) + "/" + link;
  }
  return name;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string ReadFileBytes(const std::string& fileName) {
  Fd in{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st;
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = in.fd >= 0 && S_ISDIR(st.st_mode) ? EISDIR : errno;
    throw FileReadError("File '" + fileName + "' cannot be opened for reading", err, Reason(err));
  }
  std::string bytes;
  if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw FileReadError("File '" + fileName + "' cannot be read: " + Reason(err), err, Reason(err));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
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

PaneText DecodeFileText(std::string_view bytes, const std::string& fileName) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos)
    throw std::runtime_error("File '" + fileName + "' holds a NUL byte (at byte " + std::to_string(nul) +
                             ") and cannot be opened as text");
  if (IsUtf8(bytes)) return {std::string(bytes), false};
  return {Latin1ToUtf8(bytes), true};
}

std::string EncodeFileText(std::string_view utf8, bool latin1) {
  if (!latin1) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  int line = 1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') ++line;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      throw std::runtime_error("Line " + std::to_string(line) +
                               " holds a character that a single-byte (Latin-1) file cannot hold; "
                               "the file was not written");
    }
  }
  return out;
}

namespace {

[[noreturn]] void Fail(const std::string& fileName, const std::string& what, int err) {
  throw FileWriteError("File '" + fileName + "' " + what + ": " + Reason(err), err, Reason(err));
}

// Writes the file over its old content: the space is asked for first, then
// the bytes go in, the file is cut to their length and flushed to disk.
void WriteInPlace(const std::string& fileName, const std::string& target, std::string_view bytes) {
  auto fail = [&](int err) { Fail(fileName, "cannot be written", err); };
  Fd out{::open(target.c_str(), O_WRONLY | O_CLOEXEC)};
  if (out.fd < 0) fail(errno);
  // A full disk or a size limit shows here, before the old content is
  // touched; a file system that cannot reserve space just goes on.
  if (!bytes.empty() && ::fallocate(out.fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS && errno != EINVAL)
    fail(errno);
  if (!WriteAll(out.fd, bytes)) fail(errno);
  if (::ftruncate(out.fd, static_cast<off_t>(bytes.size())) != 0) fail(errno);
  if (::fsync(out.fd) != 0) fail(errno);
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) fail(errno);
}

}  // namespace

void WriteFileAtomic(const std::string& fileName, std::string_view bytes) {
  const std::string target = TargetOf(fileName);

  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // The rename needs only the folder's permission; a file the user may not
  // write stays as it is, as it would for a write in place.
  if (exists && !S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    Fail(fileName, "cannot be written", errno);
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // The temporary file sits in the target's folder, so the rename never
  // crosses file systems and replaces the file in one step.
  const std::string folder = FolderOf(target);
  std::string temp = folder + "/.kestrom-XXXXXX";
  Fd out{::mkstemp(temp.data())};
  if (out.fd < 0) {
    const int err = errno;
    // A folder that takes no new file: a file that may be written is
    // written in place, as editors do.
    if (exists && S_ISREG(st.st_mode)) return WriteInPlace(fileName, target, bytes);
    Fail(fileName, exists ? "cannot be written" : "cannot be created", err);
  }
  auto discard = [&](const std::string& what, int err) {
    ::close(out.fd);
    out.fd = -1;
    ::unlink(temp.c_str());
    Fail(fileName, what, err);
  };
  if (!WriteAll(out.fd, bytes)) discard("cannot be written", errno);
  if (::fchmod(out.fd, mode) != 0) discard("cannot be written", errno);
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // Kept where allowed: the owner needs root, the group membership.
    if (::fchown(out.fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(out.fd, static_cast<uid_t>(-1), st.st_gid);
    (void)!::fchmod(out.fd, mode);  // a change of owner clears the set-id bits
  }
  if (::fsync(out.fd) != 0) discard("cannot be written", errno);
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    Fail(fileName, "cannot be written", err);
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    Fail(fileName, "cannot be replaced", err);
  }
  // The new name on disk too.
  Fd dirFd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dirFd.fd >= 0) (void)::fsync(dirFd.fd);
}
