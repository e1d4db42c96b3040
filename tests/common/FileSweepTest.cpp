// Every system call that WriteFileAtomic and ReadFileBytes make, failed in
// turn: once on its Nth call, or on every call from the Nth on (a disk that
// stays full), with the errors that call can really give, plus writes that
// take only part of the bytes and a reservation that fails after making the
// file longer. After each run the files must hold the old content or the new
// one, complete (never a mix, a cut or padding); a run that does not put the
// new content in place must say so, and what it says of the old file must be
// what the file holds; modes, owners and links stay; no temporary file is
// left. Each run is a forked child, so a case can run as an unprivileged
// user (uid 65534) and a read that blocks is caught by a timer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "filebytes.h"
#include "filesyscalls.h"

namespace fs = std::filesystem;

// The process's umask, watched: the writer must never change it, since
// another thread may be creating a file at that moment.
namespace {
int umaskCalls = 0;
}
extern "C" mode_t umask(mode_t mask) {
  ++umaskCalls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

constexpr uid_t Nobody = 65534;

void SetUmask(mode_t mask) { ::syscall(SYS_umask, mask); }

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// --- Failing the calls ------------------------------------------------------

enum Call {
  Open,
  Close,
  Read,
  Pwrite,
  Fstat,
  Stat,
  Lstat,
  Readlink,
  Faccessat,
  Fallocate,
  Ftruncate,
  Fsync,
  Fchmod,
  Fchown,
  Rename,
  Unlink,
  CallCount
};

const char* const CallNames[CallCount] = {"open",   "close",    "read",      "pwrite",    "fstat",     "stat",
                                          "lstat",  "readlink", "faccessat", "fallocate", "ftruncate", "fsync",
                                          "fchmod", "fchown",   "rename",    "unlink"};

// Stand-ins for an error number: a write that takes half the bytes (and, from
// the next call on, a full disk), and a reservation that makes the file
// longer before it fails for want of space.
constexpr int ShortWrite = -1;
constexpr int ExtendThenFail = -2;

struct Fault {
  Call call = CallCount;  // CallCount: nothing fails
  int nth = 0;
  int err = 0;
  bool sticky = false;  // every call from the Nth on fails
};

Fault fault;
std::array<int, CallCount> calls{};
bool everyOpenClosesOnExec = true;
const FileSysCalls real = SystemFileSysCalls();
// What each failed call was made on: "temp" (the temporary file), "folder",
// "file" (the file itself) or "name" (a call on a path).
std::vector<std::string> hits;

std::string KindOfPath(const std::string& path) {
  return path.find("/.kestrom-") != std::string::npos ? "temp" : "file";
}

std::string KindOfFd(int fd) {
  struct stat st {};
  if (real.fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return "folder";
  char path[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  return n > 0 ? KindOfPath(std::string(path, static_cast<std::size_t>(n))) : "file";
}

// Whether this call fails; counts it.
bool Fails(Call c) {
  const int n = ++calls[c];
  if (c != fault.call) return false;
  if (fault.err == ShortWrite) return n > fault.nth;
  return fault.sticky ? n >= fault.nth : n == fault.nth;
}

int Failed(int err, std::string kind) {
  hits.push_back(std::move(kind));
  errno = err == ShortWrite || err == ExtendThenFail ? ENOSPC : err;
  return -1;
}

FileSysCalls Failing() {
  FileSysCalls s;
  s.open = [](const char* path, int flags, mode_t mode) {
    if (!(flags & O_CLOEXEC)) everyOpenClosesOnExec = false;
    if (!Fails(Open)) return real.open(path, flags, mode);
    return Failed(fault.err, flags & O_DIRECTORY ? "folder" : KindOfPath(path));
  };
  s.close = [](int fd) {
    if (!Fails(Close)) return real.close(fd);
    std::string kind = KindOfFd(fd);
    real.close(fd);  // the descriptor is gone whatever close reports
    return Failed(fault.err, std::move(kind));
  };
  s.read = [](int fd, void* buffer, size_t count) -> ssize_t {
    return Fails(Read) ? Failed(fault.err, KindOfFd(fd)) : real.read(fd, buffer, count);
  };
  s.pwrite = [](int fd, const void* buffer, size_t count, off_t offset) -> ssize_t {
    if (Fails(Pwrite)) return Failed(fault.err, KindOfFd(fd));
    if (fault.call == Pwrite && fault.err == ShortWrite && calls[Pwrite] == fault.nth && count > 1) count /= 2;
    return real.pwrite(fd, buffer, count, offset);
  };
  s.fstat = [](int fd, struct stat* st) { return Fails(Fstat) ? Failed(fault.err, KindOfFd(fd)) : real.fstat(fd, st); };
  s.stat = [](const char* path, struct stat* st) {
    return Fails(Stat) ? Failed(fault.err, "name") : real.stat(path, st);
  };
  s.lstat = [](const char* path, struct stat* st) {
    return Fails(Lstat) ? Failed(fault.err, "name") : real.lstat(path, st);
  };
  s.readlink = [](const char* path, char* buffer, size_t size) -> ssize_t {
    return Fails(Readlink) ? Failed(fault.err, "name") : real.readlink(path, buffer, size);
  };
  s.faccessat = [](int dirFd, const char* path, int mode, int flags) {
    return Fails(Faccessat) ? Failed(fault.err, "name") : real.faccessat(dirFd, path, mode, flags);
  };
  s.fallocate = [](int fd, int mode, off_t offset, off_t length) {
    if (!Fails(Fallocate)) return real.fallocate(fd, mode, offset, length);
    if (fault.err == ExtendThenFail && real.fallocate(fd, mode, offset, length) != 0) return -1;
    return Failed(fault.err, KindOfFd(fd));
  };
  s.ftruncate = [](int fd, off_t length) {
    return Fails(Ftruncate) ? Failed(fault.err, KindOfFd(fd)) : real.ftruncate(fd, length);
  };
  s.fsync = [](int fd) { return Fails(Fsync) ? Failed(fault.err, KindOfFd(fd)) : real.fsync(fd); };
  s.fchmod = [](int fd, mode_t mode) {
    return Fails(Fchmod) ? Failed(fault.err, KindOfFd(fd)) : real.fchmod(fd, mode);
  };
  s.fchown = [](int fd, uid_t owner, gid_t group) {
    return Fails(Fchown) ? Failed(fault.err, KindOfFd(fd)) : real.fchown(fd, owner, group);
  };
  s.rename = [](const char* from, const char* to) {
    return Fails(Rename) ? Failed(fault.err, "name") : real.rename(from, to);
  };
  s.unlink = [](const char* path) { return Fails(Unlink) ? Failed(fault.err, "name") : real.unlink(path); };
  return s;
}

// The errors each call can really give. EINTR is only ever given once.
const std::map<Call, std::vector<int>> Errors = {
    {Open, {EACCES, EMFILE, ENOSPC, EROFS, EEXIST, EIO}},
    {Close, {EIO, EINTR}},
    {Read, {EIO, EINTR}},
    {Pwrite, {ENOSPC, EDQUOT, EFBIG, EIO, EINTR, ShortWrite}},
    {Fstat, {EIO, EOVERFLOW}},
    {Stat, {EACCES, EIO}},
    {Lstat, {EACCES, EIO, ELOOP, ENOMEM}},
    {Readlink, {EACCES, EIO, EINVAL}},
    {Faccessat, {EACCES, EROFS, EIO}},
    {Fallocate, {ENOSPC, EFBIG, EIO, EOPNOTSUPP, EINTR, ExtendThenFail}},
    {Ftruncate, {EIO, EFBIG, EPERM, EINTR}},
    {Fsync, {EIO, ENOSPC, EDQUOT}},
    {Fchmod, {EPERM, EIO}},
    {Fchown, {EPERM, EIO}},
    {Rename, {EBUSY, EPERM, EACCES, ENOSPC, EIO, EXDEV, EROFS}},
    {Unlink, {EIO, EBUSY}},
};

std::string Describe(const Fault& f) {
  if (f.call == CallCount) return "no failure";
  std::string err = f.err == ShortWrite       ? "a short write, then ENOSPC"
                    : f.err == ExtendThenFail ? "ENOSPC after extending"
                                              : std::string(strerrordesc_np(f.err));
  return std::string(CallNames[f.call]) + " #" + std::to_string(f.nth) + (f.sticky ? " on" : "") + ": " + err;
}

// --- Runs in a child ----------------------------------------------------------

// What a run in the child gave: "ok", "error <old> <code> <message>", or
// another word and what went wrong; then the count of each call, and what
// each failed call was made on.
struct Outcome {
  std::string kind;  // "ok", "error", or what broke the child
  int old = -1;      // FileWriteError::OldFile as int
  int code = 0;      // FileError::Code()
  std::string message;
  std::array<int, CallCount> calls{};
  bool cloexec = true;
  std::vector<std::string> hits;
};

Outcome InChild(const std::function<void()>& body, bool asNobody, const Fault& f) {
  int fds[2];
  if (::pipe(fds) != 0) {
    Outcome o;
    o.kind = "no pipe";
    return o;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(10);  // a read or write that blocks ends the child
    std::ostringstream out;
    if (asNobody && !(::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0)) {
      out << "cannot-drop-rights\n";
    } else {
      fault = f;
      calls.fill(0);
      hits.clear();
      fileSysCalls = Failing();
      try {
        body();
        out << "ok\n";
      } catch (const FileWriteError& e) {
        out << "error " << static_cast<int>(e.Old()) << " " << e.Code() << " " << e.what() << "\n";
      } catch (const FileError& e) {
        out << "error -1 " << e.Code() << " " << e.what() << "\n";
      } catch (const std::exception& e) {
        out << "foreign " << e.what() << "\n";
      }
      fileSysCalls = real;
    }
    for (int c : calls) out << c << " ";
    out << everyOpenClosesOnExec << "\n";
    for (const std::string& h : hits) out << h << " ";
    out << "\n";
    const std::string s = out.str();
    (void)!::write(fds[1], s.data(), s.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome o;
  if (WIFSIGNALED(status)) {
    o.kind = std::string("killed by ") + strsignal(WTERMSIG(status));
    return o;
  }
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::istringstream first(line);
  first >> o.kind;
  if (o.kind == "error") {
    first >> o.old >> o.code;
    first.get();
  }
  std::getline(first, o.message);
  for (int& c : o.calls) in >> c;
  in >> o.cloexec;
  for (std::string h; in >> h;) o.hits.push_back(h);
  return o;
}

// --- What the folder holds ----------------------------------------------------

struct Entry {
  mode_t mode = 0;  // type and permissions
  uid_t uid = 0;
  gid_t gid = 0;
  std::string link;     // a symbolic link's text
  std::string content;  // a regular file's bytes
  bool operator==(const Entry&) const = default;
};

using Snapshot = std::map<std::string, Entry>;

Snapshot Snap(const std::string& dir) {
  Snapshot snap;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    Entry e{st.st_mode, st.st_uid, st.st_gid, "", ""};
    if (S_ISLNK(st.st_mode)) e.link = fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode)) e.content = Slurp(path);
    snap[path.substr(dir.size())] = e;
  }
  return snap;
}

// --- The cases ------------------------------------------------------------------

struct Scene {
  std::string dir;
  std::string write;   // the name passed to the writer
  std::string target;  // the file that gets the content
  std::string bytes;   // the new content
};

struct Case {
  const char* name;
  std::function<void(Scene&)> setup;
  bool asNobody = false;
  bool refused = false;  // never written, whatever happens
};

std::string Text(char c, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(c + static_cast<char>(i % 20));
  return s;
}

void MakeFile(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner) {
  Put(path, bytes);
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A folder of root's that 65534 may not write, holding a file 65534 may.
void ClosedFolder(Scene& s, std::size_t oldSize, std::size_t newSize) {
  const std::string closed = s.dir + "/closed";
  fs::create_directory(closed);
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
  s.write = s.target = closed + "/u.pas";
  MakeFile(s.target, Text('a', oldSize), 0640, Nobody);
  s.bytes = Text('A', newSize);
}

const std::vector<Case>& WriteCases() {
  static const std::vector<Case> cases = {
      {"replace with longer text",
       [](Scene& s) {
         s.write = s.target = s.dir + "/f.pas";
         MakeFile(s.target, Text('a', 3000), 0640, 0);
         s.bytes = Text('A', 70000);
       }},
      {"replace with shorter text",
       [](Scene& s) {
         s.write = s.target = s.dir + "/f.pas";
         MakeFile(s.target, Text('a', 70000), 0600, 0);
         s.bytes = Text('A', 3000);
       }},
      {"a file owned by another user",
       [](Scene& s) {
         s.write = s.target = s.dir + "/theirs.pas";
         MakeFile(s.target, Text('a', 500), 0664, Nobody);
         s.bytes = Text('A', 800);
       }},
      {"a link",
       [](Scene& s) {
         fs::create_directory(s.dir + "/real");
         s.target = s.dir + "/real/unit.pas";
         MakeFile(s.target, Text('a', 100), 0640, 0);
         fs::create_symlink("real/unit.pas", s.dir + "/link.pas");
         s.write = s.dir + "/link.pas";
         s.bytes = Text('A', 200);
       }},
      {"a chain of links",
       [](Scene& s) {
         fs::create_directory(s.dir + "/real");
         s.target = s.dir + "/real/unit.pas";
         MakeFile(s.target, Text('a', 100), 0640, 0);
         fs::create_symlink("real/unit.pas", s.dir + "/link.pas");
         fs::create_symlink(s.dir + "/link.pas", s.dir + "/chain.pas");
         s.write = s.dir + "/chain.pas";
         s.bytes = Text('A', 50);
       }},
      {"a dangling link",
       [](Scene& s) {
         fs::create_directory(s.dir + "/real");
         s.target = s.dir + "/real/new.pas";
         fs::create_symlink("real/new.pas", s.dir + "/dangling.pas");
         s.write = s.dir + "/dangling.pas";
         s.bytes = Text('A', 100);
       }},
      {"a loop of links",
       [](Scene& s) {
         fs::create_symlink("b", s.dir + "/a");
         fs::create_symlink("c", s.dir + "/b");
         fs::create_symlink("a", s.dir + "/c");
         s.write = s.target = s.dir + "/a";
         s.bytes = Text('A', 30);
       },
       false, true},
      {"a new file",
       [](Scene& s) {
         s.write = s.target = s.dir + "/new.pas";
         s.bytes = Text('A', 1000);
       }},
      {"in place with longer text", [](Scene& s) { ClosedFolder(s, 2000, 70000); }, true},
      {"in place with shorter text", [](Scene& s) { ClosedFolder(s, 70000, 2000); }, true},
      {"another user's file in a sticky folder",
       [](Scene& s) {
         const std::string sticky = s.dir + "/sticky";
         fs::create_directory(sticky);
         ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
         s.write = s.target = sticky + "/shared.pas";
         MakeFile(s.target, Text('a', 300), 0666, 0);
         s.bytes = Text('A', 400);
       },
       true},
      {"a file the user may not write",
       [](Scene& s) {
         const std::string own = s.dir + "/own";
         fs::create_directory(own);
         ASSERT_EQ(::chown(own.c_str(), Nobody, Nobody), 0);
         s.write = s.target = own + "/ro.pas";
         MakeFile(s.target, Text('a', 300), 0444, Nobody);
         s.bytes = Text('A', 400);
       },
       true, true},
      {"a pipe",
       [](Scene& s) {
         s.write = s.target = s.dir + "/pipe.pas";
         ASSERT_EQ(::mkfifo(s.target.c_str(), 0644), 0);
         s.bytes = Text('A', 30);
       },
       false, true},
      {"a folder",
       [](Scene& s) {
         s.write = s.target = s.dir + "/folder";
         fs::create_directories(s.target + "/inner");
         s.bytes = Text('A', 30);
       },
       false, true},
  };
  return cases;
}

class FileSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "filesweep-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    SetUmask(022);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A fresh scene for one run.
  Scene Fresh(const Case& c) {
    Scene s;
    s.dir = root + "/run" + std::to_string(++runs);
    fs::create_directory(s.dir);
    ::chmod(s.dir.c_str(), 0755);
    c.setup(s);
    return s;
  }
  void Done(const Scene& s) {
    std::error_code ec;
    fs::remove_all(s.dir, ec);
  }

  std::string root;
  int runs = 0;
};

// Whether the writer may pass over a failure of call f.call on `hit` (what
// the call was made on) and still report success: it is retried, it does not
// matter for the content (the owner is kept only where allowed; a temporary
// file that cannot be removed; the folder's flush after the rename; a file
// system that cannot reserve space), it only gives up the temporary file for
// a write in place, or it comes after the content is flushed in place.
bool MayPassOver(const Fault& f, const std::string& hit, bool existed) {
  if (f.err == EINTR) return true;
  switch (f.call) {
    case Fchown:
    case Unlink: return true;
    case Fsync: return hit == "folder";
    case Fallocate: return f.err == EOPNOTSUPP || f.err == ENOSYS || f.err == EINVAL;
    case Open: return hit == "folder" || (hit == "temp" && (existed || f.err == EEXIST));
    case Rename: return existed && (f.err == EBUSY || f.err == EPERM);
    case Close: return hit != "temp";
    default: return false;
  }
}

// Checks one run of a write; the message says what is wrong, "" when nothing.
std::string Check(const Case& c, const Scene& s, const Fault& f, const Snapshot& before, const Snapshot& after,
                  const Outcome& o) {
  const std::string target = s.target.substr(s.dir.size());
  const bool existed = before.count(target) != 0;
  if (o.kind != "ok" && o.kind != "error") return "the child ended with " + o.kind + " " + o.message;
  if (o.kind == "error") {
    if (o.message.rfind("File '" + s.write + "' ", 0) != 0) return "the message does not name the file: " + o.message;
    const auto old = static_cast<FileWriteError::OldFile>(o.old);
    if (old == FileWriteError::OldFile::Kept && !existed) return "reports a kept file that was never there";
    const bool damaged = old == FileWriteError::OldFile::Damaged;
    if (damaged && !(f.sticky || f.err == ShortWrite)) return "reports a damaged file after a single failure";
    if (damaged != (o.message.find("; the file is damaged") != std::string::npos))
      return "the message does not say the file is damaged: " + o.message;
    if ((old == FileWriteError::OldFile::Kept) !=
        (o.message.find("; the file was left as it was") != std::string::npos))
      return "the message does not say the file was kept: " + o.message;
    // The note must tell what the file holds: its old content when it says
    // the file was left as it was, neither the old nor the new when it says
    // the file is damaged.
    if (existed && after.count(target)) {
      const std::string& now = after.at(target).content;
      const std::string& was = before.at(target).content;
      if (old == FileWriteError::OldFile::Kept && now != was)
        return "says the file was left as it was over changed content: " + o.message;
      if (damaged && (now == was || now == s.bytes)) return "says the file is damaged over whole content: " + o.message;
    }
    Snapshot expected = before;
    Snapshot seen = after;
    if (damaged && seen.count(target) && expected.count(target)) seen[target].content = expected[target].content;
    if (f.call == Unlink)  // a temporary file that cannot be removed stays
      std::erase_if(seen, [](const auto& e) { return e.first.find("/.kestrom-") != std::string::npos; });
    if (seen != expected) return "a failed write changed the files: " + o.message;
    return "";
  }
  if (c.refused) return "not refused";
  for (const std::string& hit : o.hits)
    if (!MayPassOver(f, hit, existed)) return "reported success though a call on the " + hit + " failed";
  Snapshot expected = before;
  Entry& t = expected[target];
  if (!existed) t = Entry{S_IFREG | 0644, 0, 0, "", ""};
  t.content = s.bytes;
  Snapshot seen = after;
  if (f.call == Unlink)
    std::erase_if(seen, [](const auto& e) { return e.first.find("/.kestrom-") != std::string::npos; });
  if (f.call == Fchown && seen.count(target)) {  // the owner is kept where allowed
    seen[target].uid = t.uid;
    seen[target].gid = t.gid;
  }
  if (seen != expected) {
    if (!seen.count(target)) return "reported success, no file";
    const Entry& e = seen[target];
    if (e.content != s.bytes)
      return "reported success with " + std::to_string(e.content.size()) + " bytes that are not the new content";
    if (e.mode != t.mode) return "mode " + std::to_string(e.mode) + " instead of " + std::to_string(t.mode);
    if (e.uid != t.uid || e.gid != t.gid) return "the owner changed";
    return "other files changed or a temporary file was left";
  }
  return "";
}

TEST_F(FileSweep, EveryFailureOfEveryCallKeepsTheOldContentOrPutsTheNewOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "the sweep needs root: its cases give files to uid 65534 and run as it";
  int checked = 0;
  for (const Case& c : WriteCases()) {
    SCOPED_TRACE(c.name);
    // A clean run: it must succeed (or refuse) and tells how often each
    // call is made.
    Scene s = Fresh(c);
    Snapshot before = Snap(s.dir);
    const Outcome clean = InChild([&] { WriteFileAtomic(s.write, s.bytes); }, c.asNobody, Fault{});
    ASSERT_EQ(Check(c, s, Fault{}, before, Snap(s.dir), clean), "");
    EXPECT_EQ(clean.kind, c.refused ? "error" : "ok") << clean.message;
    EXPECT_TRUE(clean.cloexec) << "a file was opened without close-on-exec";
    if (c.refused) {
      EXPECT_EQ(clean.calls[Open], 0) << "a file was opened for a write that must be refused";
      EXPECT_EQ(clean.calls[Pwrite], 0) << "bytes were written for a write that must be refused";
    }
    Done(s);

    for (int call = 0; call < CallCount; ++call) {
      for (int nth = 1; nth <= clean.calls[call]; ++nth) {
        for (int err : Errors.at(static_cast<Call>(call))) {
          for (bool sticky : {false, true}) {
            if (sticky && (err == EINTR || err == ShortWrite)) continue;
            const Fault f{static_cast<Call>(call), nth, err, sticky};
            s = Fresh(c);
            before = Snap(s.dir);
            const Outcome o = InChild([&] { WriteFileAtomic(s.write, s.bytes); }, c.asNobody, f);
            const std::string wrong = Check(c, s, f, before, Snap(s.dir), o);
            EXPECT_EQ(wrong, "") << Describe(f);
            ++checked;
            Done(s);
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(FileSweep, EveryFailureOfAReadIsReportedAndNoneBlocks) {
  struct ReadCase {
    const char* name;
    std::function<std::string(const std::string&)> make;  // makes the file, gives its content
    bool refused;
  };
  const std::vector<ReadCase> cases = {
      {"an empty file", [](const std::string& p) { return Put(p, ""), std::string(); }, false},
      {"a file of two buffers", [](const std::string& p) { return Put(p, Text('a', 70000)), Text('a', 70000); }, false},
      {"a link",
       [](const std::string& p) {
         return Put(p + ".real", "x\n"), fs::create_symlink(p + ".real", p), std::string("x\n");
       },
       false},
      {"a pipe nobody writes to", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644), std::string(); }, true},
      {"a folder", [](const std::string& p) { return fs::create_directory(p), std::string(); }, true},
      {"a device", [](const std::string& p) { return fs::create_symlink("/dev/zero", p), std::string(); }, true},
      {"a socket",
       [](const std::string& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
         (void)::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         ::close(fd);
         return std::string();
       },
       true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = root + "/r";
    const std::string content = c.make(file);
    auto run = [&](const Fault& f) {
      std::string got;
      const Outcome o = InChild(
          [&] {
            const std::string bytes = ReadFileBytes(file);
            if (bytes != content) throw std::runtime_error("read " + std::to_string(bytes.size()) + " wrong bytes");
          },
          false, f);
      // A failed fstat or read leaves nothing known of the file: it must be
      // reported as that failure, not taken for a file of another kind.
      if ((f.call == Fstat || f.call == Read) && f.err != EINTR && !o.hits.empty()) {
        EXPECT_EQ(o.kind, "error") << Describe(f);
        EXPECT_EQ(o.code, f.err) << o.message << "; " << Describe(f);
      }
      if (o.kind == "ok") {
        EXPECT_FALSE(c.refused) << "read " << Describe(f);
      } else {
        EXPECT_EQ(o.kind, "error") << o.message << "; " << Describe(f);
        EXPECT_EQ(o.message.rfind("File '" + file + "' cannot be ", 0), 0u) << o.message;
        if (c.refused && f.call == CallCount) {
          EXPECT_NE(o.message.find("not a regular file"), std::string::npos) << o.message;
        }
      }
      return o;
    };
    const Outcome clean = run(Fault{});
    for (int call = 0; call < CallCount; ++call)
      for (int nth = 1; nth <= clean.calls[call]; ++nth)
        for (int err : Errors.at(static_cast<Call>(call))) run(Fault{static_cast<Call>(call), nth, err, false});
    std::error_code ec;
    fs::remove_all(file, ec);
    fs::remove(file + ".real", ec);
  }
}

TEST_F(FileSweep, TheUmaskIsAppliedWithoutBeingChanged) {
  SetUmask(077);
  umaskCalls = 0;
  const std::string f = root + "/private.pas";
  WriteFileAtomic(f, "secret");
  EXPECT_EQ(umaskCalls, 0) << "the umask was changed to be read";
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  SetUmask(022);
}

}  // namespace
