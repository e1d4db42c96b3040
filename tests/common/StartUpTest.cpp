// What both programs set up before their windows open: a write past the
// file size limit must fail with an error the save reports, not end the
// program (and its unsaved work) with SIGXFSZ.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Whether the program, started offscreen with the signal at its default
// action, comes to ignore it within five seconds.
bool IgnoresOnceStarted(const char* program, int sig) {
  std::string home = (std::filesystem::temp_directory_path() / "startup-XXXXXX").string();
  if (!::mkdtemp(home.data())) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(sig, SIG_DFL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool ignored = false;
  for (int i = 0; i < 100 && !ignored; ++i) {
    ::usleep(50000);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigIgn:", 0) == 0) ignored = (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return ignored;
}

TEST(StartUp, BothProgramsIgnoreTheFileSizeSignal) {
  for (const char* program : {KESTROM_PROGRAM, GUILUMBRIK_PROGRAM})
    EXPECT_TRUE(IgnoresOnceStarted(program, SIGXFSZ)) << program;
}

}  // namespace
