// WriteFileAtomic, the one way both programs replace a file: through a
// temporary file beside it, or in place where the folder takes no new file
// but the file itself may be written; modes, owners and symbolic links kept;
// a file the user may not write refused. The permission cases run in a
// forked child that has dropped to uid/gid 65534, since root writes anything;
// others stand in for the system through the writer's table of calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "filebytes.h"
#include "filesyscalls.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer an allocation that cannot be had ends the program,
// where the standard new throws std::bad_alloc, which the reader and the
// writer turn into their errors for a file too large to hold. In this test
// program the sanitizer gives back a null pointer instead and new throws as
// the standard one does; what is allocated stays watched, through malloc and
// free.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace {

constexpr uid_t Nobody = 65534;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The message WriteFileAtomic throws, or "" when it returns.
std::string Thrown(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FileWriteError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("not a FileWriteError: ") + e.what();
  }
  return "";
}

// The reader's and writer's calls are `calls` until the end of the scope.
struct SysCallsInUse {
  explicit SysCallsInUse(const FileSysCalls& calls) { fileSysCalls = calls; }
  ~SysCallsInUse() { fileSysCalls = SystemFileSysCalls(); }
  SysCallsInUse(const SysCallsInUse&) = delete;
  SysCallsInUse& operator=(const SysCallsInUse&) = delete;
};

// An open that cannot make the temporary file (as in a folder that takes no
// new file), so an existing file is written in place.
int OpenNoTemp(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags, mode);
}

// Runs fn in a child (root, or 65534 with asNobody) that a timer ends after
// five seconds, and gives back what fn returned, or "blocked" when the timer
// ended it.
std::string InChild(const std::function<std::string()>& fn, bool asNobody);

// Runs fn in a child that is uid and gid 65534 and gives back what fn
// returned ("child failed" when the child could not drop its rights or died).
std::string AsNobody(const std::function<std::string()>& fn) { return InChild(fn, true); }

std::string InChild(const std::function<std::string()>& fn, bool asNobody) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string result = "child failed";
    ::alarm(5);
    if (!asNobody || (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0))
      result = "ok:" + fn();
    (void)!::write(pipeFds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "blocked";
  if (result.rfind("ok:", 0) != 0) return "child failed: " + result;
  return result.substr(3);
}

class FileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "filewrite-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    std::error_code ec;
    // Folders made read-only by a test must open again for the clean-up.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // The names in a folder, sorted; shows a temporary file left behind.
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether the permission cases can run: only root can become 65534.
  bool CanDropRights() const { return ::geteuid() == 0; }
  // A folder that 65534 may enter, with the given mode and owner.
  std::string Folder(const std::string& name, mode_t mode, uid_t owner) {
    const std::string f = Path(name);
    fs::create_directory(f);
    EXPECT_EQ(::chown(f.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(f.c_str(), mode), 0);
    return f;
  }
  std::string File(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner) {
    Put(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  // A small file system of the given type ("tmpfs" or "ext4", 1 MB, no
  // blocks kept for root) mounted at a new folder, its name; "" with why in
  // `why` when it cannot be had here.
  std::string Mount(const std::string& type, std::string& why) {
    if (::geteuid() != 0) {
      why = "mounting needs root";
      return "";
    }
    const std::string at = Path(type);
    fs::create_directory(at);
    if (type == "tmpfs") {
      if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") != 0) {
        why = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
        return "";
      }
    } else {
      const std::string image = Path(type + ".img");
      const std::string make = "truncate -s 1M '" + image + "' && mkfs.ext4 -q -F -m 0 '" + image +
                               "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + at + "' 2>/dev/null";
      if (std::system(make.c_str()) != 0) {
        why = "no ext4 image can be made and loop-mounted here (needs mkfs.ext4 and loop devices)";
        return "";
      }
    }
    mounts.push_back(at);
    return at;
  }

  std::string dir;
  std::vector<std::string> mounts;
};

TEST_F(FileWrite, NewAndReplacedFilesGetWholeContentAndTheRightMode) {
  const std::string f = Path("out.pas");
  WriteFileAtomic(f, "one\r\n");
  EXPECT_EQ(Slurp(f), "one\r\n");
  EXPECT_EQ(Stat(f).st_mode & 07777, 0666u & ~Umask());

  for (mode_t mode : {0600, 0640, 0444, 0755}) {
    ASSERT_EQ(::chmod(f.c_str(), mode), 0);
    if (mode == 0444 && ::geteuid() != 0) continue;  // refused, see below
    WriteFileAtomic(f, "mode " + std::to_string(mode));
    EXPECT_EQ(Slurp(f), "mode " + std::to_string(mode));
    EXPECT_EQ(Stat(f).st_mode & 07777, mode);
  }
  WriteFileAtomic(f, "");
  EXPECT_EQ(Slurp(f), "");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.pas"});
}

TEST_F(FileWrite, SymbolicLinksStayAndTheirTargetIsReplaced) {
  fs::create_directory(Path("real"));
  const std::string target = Path("real/unit.pas");
  Put(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink("real/unit.pas", Path("relative.pas"));
  fs::create_symlink(Path("relative.pas"), Path("chain.pas"));  // a link to a link
  fs::create_symlink("real/new.pas", Path("dangling.pas"));

  WriteFileAtomic(Path("relative.pas"), "through relative");
  EXPECT_TRUE(fs::is_symlink(Path("relative.pas")));
  EXPECT_EQ(Slurp(target), "through relative");
  EXPECT_EQ(Stat(target).st_mode & 07777, 0640u);

  WriteFileAtomic(Path("chain.pas"), "through chain");
  EXPECT_TRUE(fs::is_symlink(Path("chain.pas")));
  EXPECT_TRUE(fs::is_symlink(Path("relative.pas")));
  EXPECT_EQ(Slurp(target), "through chain");

  // A link whose file does not exist yet makes that file.
  WriteFileAtomic(Path("dangling.pas"), "made");
  EXPECT_TRUE(fs::is_symlink(Path("dangling.pas")));
  EXPECT_EQ(Slurp(Path("real/new.pas")), "made");
  EXPECT_EQ(Names(Path("real")), (std::vector<std::string>{"new.pas", "unit.pas"}));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"chain.pas", "dangling.pas", "real", "relative.pas"}));
}

TEST_F(FileWrite, FailuresNameTheFileAndLeaveNothingBehind) {
  // A folder in the way of the file: refused before anything is written.
  fs::create_directories(Path("taken/inner"));
  const std::string taken = Path("taken");
  EXPECT_EQ(Thrown([&] { WriteFileAtomic(taken, "x"); }),
            "File '" + taken + "' cannot be written: Is a folder, not a regular file");
  EXPECT_TRUE(fs::is_directory(Path("taken/inner")));
  // No folder for the file at all.
  const std::string nowhere = Path("no/such.pas");
  EXPECT_EQ(Thrown([&] { WriteFileAtomic(nowhere, "x"); }),
            "File '" + nowhere + "' cannot be created: No such file or directory");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"taken"});

  // The error number travels with the message.
  try {
    WriteFileAtomic(nowhere, "x");
  } catch (const FileWriteError& e) {
    EXPECT_EQ(e.Code(), ENOENT);
    EXPECT_EQ(e.Reason(), "No such file or directory");
  }
}

TEST_F(FileWrite, TheOwnerIsKept) {
  if (!CanDropRights()) GTEST_SKIP() << "giving a file to another owner needs root; run as root to test it";
  const std::string f = File(Path("theirs.pas"), "old", 0664, Nobody);
  WriteFileAtomic(f, "new");
  EXPECT_EQ(Slurp(f), "new");
  EXPECT_EQ(Stat(f).st_uid, Nobody);
  EXPECT_EQ(Stat(f).st_gid, Nobody);
  EXPECT_EQ(Stat(f).st_mode & 07777, 0664u);
}

// What an unprivileged user meets.
TEST_F(FileWrite, AFileTheUserMayNotWriteIsRefused) {
  if (!CanDropRights()) GTEST_SKIP() << "needs root to run the case as uid 65534";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const std::string open = Folder("open", 0755, Nobody);  // the user's own folder
  const std::string mine = File(open + "/ro.pas", "kept", 0444, Nobody);
  const std::string theirs = File(open + "/root.pas", "kept too", 0644, 0);

  for (const std::string& f : {mine, theirs}) {
    EXPECT_EQ(AsNobody([&] { return Thrown([&] { WriteFileAtomic(f, "lost"); }); }),
              "File '" + f + "' cannot be written: Permission denied; the file was left as it was");
  }
  EXPECT_EQ(Slurp(mine), "kept");
  EXPECT_EQ(Stat(mine).st_mode & 07777, 0444u);
  EXPECT_EQ(Slurp(theirs), "kept too");
  EXPECT_EQ(Names(open), (std::vector<std::string>{"ro.pas", "root.pas"}));
}

TEST_F(FileWrite, AWritableFileInAFolderTheUserCannotWriteIsWrittenInPlace) {
  if (!CanDropRights()) GTEST_SKIP() << "needs root to run the case as uid 65534";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const std::string closed = Folder("closed", 0755, 0);  // root's folder
  const std::string f = File(closed + "/u.pas", "a longer old content\r\n", 0640, Nobody);

  EXPECT_EQ(AsNobody([&] { return Thrown([&] { WriteFileAtomic(f, "short\r\n"); }); }), "");
  EXPECT_EQ(Slurp(f), "short\r\n");  // no tail of the old content
  EXPECT_EQ(Stat(f).st_mode & 07777, 0640u);
  EXPECT_EQ(Stat(f).st_uid, Nobody);
  EXPECT_EQ(Names(closed), std::vector<std::string>{"u.pas"});

  // Through a symbolic link in the user's own folder.
  const std::string open = Folder("open", 0755, Nobody);
  ASSERT_EQ(::symlink(f.c_str(), (open + "/link.pas").c_str()), 0);
  ASSERT_EQ(::lchown((open + "/link.pas").c_str(), Nobody, Nobody), 0);
  EXPECT_EQ(AsNobody([&] { return Thrown([&] { WriteFileAtomic(open + "/link.pas", "linked\r\n"); }); }), "");
  EXPECT_EQ(Slurp(f), "linked\r\n");
  EXPECT_TRUE(fs::is_symlink(open + "/link.pas"));

  // A new file there cannot be made at all.
  const std::string fresh = closed + "/new.pas";
  EXPECT_EQ(AsNobody([&] { return Thrown([&] { WriteFileAtomic(fresh, "x"); }); }),
            "File '" + fresh + "' cannot be created: Permission denied");
  EXPECT_EQ(Names(closed), std::vector<std::string>{"u.pas"});
}

TEST_F(FileWrite, AFailedWriteInPlaceIsReportedAndKeepsTheOldContent) {
  if (!CanDropRights()) GTEST_SKIP() << "needs root to run the case as uid 65534";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const std::string closed = Folder("closed", 0755, 0);
  const std::string f = File(closed + "/u.pas", "old\r\n", 0644, Nobody);
  // The file may not grow past 4 KB: the space is asked for before a byte
  // of the old content is touched.
  const std::string message = AsNobody([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return Thrown([&] { WriteFileAtomic(f, std::string(100000, 'x')); });
  });
  EXPECT_EQ(message.rfind("File '" + f + "' cannot be written: ", 0), 0u) << message;
  EXPECT_EQ(Slurp(f), "old\r\n");
  EXPECT_EQ(Names(closed), std::vector<std::string>{"u.pas"});
}

TEST_F(FileWrite, ALoopOfLinksIsRefusedAndStays) {
  fs::create_symlink("b", Path("a"));
  fs::create_symlink("a", Path("b"));
  fs::create_symlink("y", Path("x"));
  fs::create_symlink("z", Path("y"));
  fs::create_symlink("x", Path("z"));
  for (const char* name : {"a", "x", "y"}) {
    EXPECT_EQ(Thrown([&] { WriteFileAtomic(Path(name), "text"); }),
              "File '" + Path(name) + "' cannot be written: Too many levels of symbolic links");
  }
  const std::vector<std::pair<std::string, std::string>> links = {
      {"a", "b"}, {"b", "a"}, {"x", "y"}, {"y", "z"}, {"z", "x"}};
  for (const auto& [link, to] : links) {
    EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
    EXPECT_EQ(fs::read_symlink(Path(link)).string(), to);
  }
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a", "b", "x", "y", "z"}));
}

// Nothing is written to, read from or put in the place of a file that is not
// a regular file, and nothing waits for a pipe's other end.
TEST_F(FileWrite, SpecialFilesAreRefusedWithoutBlocking) {
  struct Special {
    std::string name;
    std::string reason;
    mode_t type;
  };
  std::vector<Special> specials = {{"pipe.h", "Is a named pipe, not a regular file", S_IFIFO},
                                   {"folder", "Is a folder, not a regular file", S_IFDIR}};
  ASSERT_EQ(::mkfifo(Path("pipe.h").c_str(), 0666), 0);
  fs::create_directory(Path("folder"));
  if (::geteuid() == 0) {  // a node of the same device as /dev/null
    ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    specials.push_back({"null", "Is a device, not a regular file", S_IFCHR});
  }
  const std::string text(100000, 'x');
  for (const Special& sp : specials) {
    const std::string f = Path(sp.name);
    const std::string read = InChild(
        [&] {
          try {
            return "read " + std::to_string(ReadFileBytes(f).size()) + " bytes";
          } catch (const FileReadError& e) {
            return std::string(e.what());
          }
        },
        false);
    EXPECT_EQ(read, "File '" + f + "' cannot be opened for reading: " + sp.reason);
    EXPECT_EQ(InChild([&] { return Thrown([&] { WriteFileAtomic(f, text); }); }, false),
              "File '" + f + "' cannot be written: " + sp.reason);
    EXPECT_EQ(Stat(f).st_mode & S_IFMT, sp.type) << f;
  }
  std::vector<std::string> names;
  for (const Special& sp : specials) names.push_back(sp.name);
  // A folder the user may not open is named a folder all the same.
  if (CanDropRights()) {
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string shut = Path("shut");
    fs::create_directory(shut);
    ASSERT_EQ(::chmod(shut.c_str(), 0), 0);
    EXPECT_EQ(AsNobody([&] {
                try {
                  ReadFileBytes(shut);
                  return std::string("read");
                } catch (const FileReadError& e) {
                  return std::string(e.what());
                }
              }),
              "File '" + shut + "' cannot be opened for reading: Is a folder, not a regular file");
    names.push_back("shut");
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(dir), names);
}

// The file is written in place (its folder takes no new file) on a file
// system with less room than the new text needs: the old content stays,
// without a byte of padding, and the message says so.
TEST_F(FileWrite, AFullDiskLeavesTheOldContentOfAFileWrittenInPlace) {
  if (!CanDropRights()) GTEST_SKIP() << "needs root to run the case as uid 65534";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  std::string unmounted;  // why each file system that could not be had is missing
  for (const std::string type : {"tmpfs", "ext4"}) {
    SCOPED_TRACE(type);
    std::string why;
    const std::string at = Mount(type, why);
    if (at.empty()) {
      std::cout << "[ SKIPPED  ] the " << type << " case: " << why << "\n";
      unmounted += (unmounted.empty() ? "" : "; ") + why;
      continue;
    }
    ASSERT_EQ(::chmod(at.c_str(), 0755), 0);
    std::string old;
    for (int i = 0; old.size() < 20000; ++i) old += "old line " + std::to_string(i) + "\r\n";
    const std::string f = File(at + "/u.pas", old, 0644, Nobody);
    // Fill the disk, then give back about 100 KB.
    const std::string filler = at + "/filler";
    {
      Fd out{::open(filler.c_str(), O_WRONLY | O_CREAT, 0600)};
      const std::string block(65536, 'f');
      while (::write(out.fd, block.data(), block.size()) > 0) {
      }
      struct stat st {};
      ASSERT_EQ(::fstat(out.fd, &st), 0);
      ASSERT_EQ(::ftruncate(out.fd, std::max<off_t>(st.st_size - 100 * 1024, 0)), 0);
    }
    const std::string message =
        AsNobody([&] { return Thrown([&] { WriteFileAtomic(f, std::string(2 * 1024 * 1024, 'n')); }); });
    EXPECT_EQ(message, "File '" + f + "' cannot be written: No space left on device; the file was left as it was");
    EXPECT_EQ(Slurp(f).size(), old.size());
    EXPECT_TRUE(Slurp(f) == old);
    EXPECT_EQ(Stat(f).st_uid, Nobody);
  }
  if (mounts.empty()) GTEST_SKIP() << "no file system could be mounted: " << unmounted;
}

// A rename refused for the file alone, while the file may be written: the
// file is written in place.
TEST_F(FileWrite, AFileThatCannotBeRenamedOverIsWrittenInPlace) {
  if (!CanDropRights()) GTEST_SKIP() << "needs root to run the case as uid 65534";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  // Another user's file in a sticky folder: the rename is not permitted.
  const std::string sticky = Folder("sticky", 01777, 0);
  const std::string shared = File(sticky + "/shared.pas", "old text\r\n", 0666, 0);
  EXPECT_EQ(AsNobody([&] { return Thrown([&] { WriteFileAtomic(shared, "new\r\n"); }); }), "");
  EXPECT_EQ(Slurp(shared), "new\r\n");
  EXPECT_EQ(Stat(shared).st_uid, 0u);
  EXPECT_EQ(Names(sticky), std::vector<std::string>{"shared.pas"});
}

// A file mounted over another: the rename finds it busy, and the file is
// written in place.
TEST_F(FileWrite, AFileMountedInPlaceIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file over another needs root";
  const std::string source = File(Path("source.pas"), "old source\r\n", 0644, 0);
  const std::string place = File(Path("place.pas"), "hidden\r\n", 0644, 0);
  if (::mount(source.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "a file cannot be mounted over another here: " << std::strerror(errno);
  mounts.push_back(place);
  EXPECT_EQ(Thrown([&] { WriteFileAtomic(place, "through the mount\r\n"); }), "");
  EXPECT_EQ(Slurp(source), "through the mount\r\n");
}

// What another program appends to the file just before the writer's first
// write, and how often the writer has written.
std::string appendTo;
std::string appended;
int pwrites = 0;

ssize_t PwriteAfterAnAppend(int fd, const void* buffer, size_t count, off_t offset) {
  if (pwrites++ == 0) {
    Fd other{::open(appendTo.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
    if (other.fd < 0 || ::write(other.fd, appended.data(), appended.size()) != static_cast<ssize_t>(appended.size()))
      ADD_FAILURE() << "the other program's append failed: " << std::strerror(errno);
  }
  return ::pwrite(fd, buffer, count, offset);
}

// Another program appends to the file after the writer has read it and
// before a byte is written in place: the file ends as the new text alone.
TEST_F(FileWrite, AFileThatGrowsWhileWrittenInPlaceEndsAsTheNewText) {
  struct Grown {
    const char* name;
    std::string old;
    std::string text;
  };
  const std::vector<Grown> cases = {
      {"new text as long as the old", "old text\r\n", "new text\r\n"},
      {"new text longer than the old", "old\r\n", "a longer new text\r\n"},
  };
  FileSysCalls calls = SystemFileSysCalls();
  calls.open = OpenNoTemp;
  calls.pwrite = PwriteAfterAnAppend;
  for (const Grown& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = Path("grown.pas");
    Put(f, c.old);
    appendTo = f;
    appended = "appended by another program";
    pwrites = 0;
    {
      SysCallsInUse inUse(calls);
      EXPECT_EQ(Thrown([&] { WriteFileAtomic(f, c.text); }), "");
    }
    EXPECT_GT(pwrites, 0) << "not written in place";
    EXPECT_EQ(Slurp(f), c.text);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"grown.pas"});
  }
}

// A file written in place is cut only when it is longer than the new text,
// and a cut that fails puts the old content back and says so. ftruncate is
// refused throughout, as for a file the system lets grow but not be cut.
TEST_F(FileWrite, AnInPlaceWriteCutsOnlyALongerFileAndACutThatFailsLeavesItAsItWas) {
  struct Row {
    const char* old;
    const char* text;
    const char* after;  // the file's content afterwards
    const char* note;   // how the message ends; "" for success
  };
  const std::vector<Row> rows = {
      {"AAAA", "BBBB", "BBBB", ""},
      {"AAAA", "BBBBBBBB", "BBBBBBBB", ""},
      {"AAAAAAAA", "BBBB", "AAAAAAAA", "Operation not permitted; the file was left as it was"},
  };
  FileSysCalls calls = SystemFileSysCalls();
  calls.open = OpenNoTemp;  // so the file is written in place
  calls.ftruncate = [](int, off_t) {
    errno = EPERM;
    return -1;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.old) + " -> " + r.text);
    const std::string f = Path("u.pas");
    Put(f, r.old);
    std::string message;
    {
      SysCallsInUse inUse(calls);
      message = Thrown([&] { WriteFileAtomic(f, r.text); });
    }
    EXPECT_EQ(message, *r.note ? "File '" + f + "' cannot be written: " + r.note : "");
    EXPECT_EQ(Slurp(f), r.after);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"u.pas"});
  }
}

// The size fstat gives for a regular file, whatever the file holds.
off_t reportedSize = 0;

int FstatReportingSize(int fd, struct stat* st) {
  const int r = ::fstat(fd, st);
  if (r == 0 && S_ISREG(st->st_mode)) st->st_size = reportedSize;
  return r;
}

// A file too large to hold in memory is refused by the reader and by a write
// in place (which must hold the old content) with their own errors, naming
// the file; the file is left as it was. The size, an exbibyte, is past any
// machine's address space, so the allocation fails wherever the test runs.
TEST_F(FileWrite, AFileTooLargeToHoldIsRefusedNamingIt) {
  FileSysCalls calls = SystemFileSysCalls();
  calls.open = OpenNoTemp;  // so the file is written in place
  calls.fstat = FstatReportingSize;
  calls.pwrite = [](int fd, const void* buffer, size_t count, off_t offset) {
    ++pwrites;
    return ::pwrite(fd, buffer, count, offset);
  };
  const std::string f = Path("huge.pas");
  Put(f, "old\r\n");
  reportedSize = off_t{1} << 60;
  pwrites = 0;
  {
    SysCallsInUse inUse(calls);
    try {
      ReadFileBytes(f);
      ADD_FAILURE() << "read";
    } catch (const FileReadError& e) {
      EXPECT_EQ(std::string(e.what()), "File '" + f + "' cannot be read: The file is too large to hold in memory");
      EXPECT_EQ(e.Code(), ENOMEM);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a FileReadError: " << e.what();
    }
    try {
      WriteFileAtomic(f, "new\r\n");
      ADD_FAILURE() << "written";
    } catch (const FileWriteError& e) {
      EXPECT_EQ(
          std::string(e.what()),
          "File '" + f + "' cannot be written: The file is too large to hold in memory; the file was left as it was");
      EXPECT_EQ(e.Code(), ENOMEM);
      EXPECT_EQ(e.Old(), FileWriteError::OldFile::Kept);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a FileWriteError: " << e.what();
    }
  }
  EXPECT_EQ(pwrites, 0);
  EXPECT_EQ(Slurp(f), "old\r\n");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"huge.pas"});
}

}  // namespace
