// Helpers shared by the conversion engine tests.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LumbPars.h"
#include "LumbUtil.h"

namespace lumbrik::test {

// A fresh folder under /tmp, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumbrik-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder with its trailing "/".
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  // File names in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Lines joined with CR LF, each line ended by it.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Splits text at CR LF; a last piece without CR LF is kept as a line.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

inline ClockReading FixedClock() { return {"12/17/2026", "20:04:16"}; }

// What write puts into a fresh text file.
inline std::string Written(const std::function<void(TextFile&)>& write) {
  ScratchDir dir;
  TextFile f;
  f.Rewrite(dir / "out.txt");
  write(f);
  f.Close();
  return ReadBytes(dir / "out.txt");
}

// While it lives, the files this process writes are limited to `bytes`
// (a disk that fills there), and the signal a write past the limit sends is
// ignored, so that the write fails instead; both come back however the test
// ends. Set() tells whether the limit took.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    got_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    set_ = got_ && setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    if (got_) setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit old_{};
  void (*handler_)(int) = SIG_DFL;
  bool got_ = false;
  bool set_ = false;
};

// The unprivileged user the permission cases run as (tests run as root).
constexpr uid_t Nobody = 65534;

// Runs fn in a forked child (uid and gid 65534 with asNobody) that a timer
// ends after five seconds, so that a call that blocks fails the test rather
// than hanging it: what fn returned or threw, "blocked", or "child failed"
// when the child could not drop its rights.
inline std::string InChild(const std::function<std::string()>& fn, bool asNobody = false) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(5);
    std::string result = "child failed";
    if (!asNobody || (setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0)) {
      try {
        result = "ok:" + fn();
      } catch (const std::exception& e) {
        result = std::string("ok:") + e.what();
      }
    }
    (void)!write(fds[1], result.data(), result.size());
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "blocked";
  return result.rfind("ok:", 0) == 0 ? result.substr(3) : "child failed: " + result;
}

}  // namespace lumbrik::test
