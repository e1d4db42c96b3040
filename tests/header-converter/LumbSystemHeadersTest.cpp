// Robustness on real input: a copy of every header in the top folder of
// /usr/include is converted in both import styles. Each header is converted
// in a child process, so that a crash or a hang shows up as a failure
// naming the header instead of ending the test run; afterwards only the
// header and its unit may be left in its folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LumbPars.h"
#include "LumbTestSupport.h"

using namespace lumbrik;
using namespace lumbrik::test;

namespace fs = std::filesystem;

namespace {

// Generous: the largest header here converts in well under a second, even
// with the sanitizers.
constexpr auto TimeLimit = std::chrono::seconds(60);

std::vector<fs::path> SystemHeaders() {
  std::vector<fs::path> headers;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/include", ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".h") headers.push_back(entry.path());
  std::sort(headers.begin(), headers.end());
  return headers;
}

// The unit's name: the file name cut before its first ".", upper-cased.
std::string UnitName(const std::string& fileName) {
  std::string name = fileName.substr(0, fileName.find('.'));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// Child process: converts dir/name in both styles. Exit status 0 when both
// gave `expected`, 1 otherwise, 2 on an exception.
[[noreturn]] void ConvertInChild(const std::string& header, std::uint16_t expected) {
  int status = 0;
  try {
    LumbEngine e;
    e.Clock = FixedClock;
    e.AskOverwrite = [](std::string_view, std::string_view) { return OverwriteAnswer::Yes; };
    for (bool explicitStyle : {false, true}) {
      const std::uint16_t result = e.ConvertHeader(header, explicitStyle);
      if (result != expected) {
        std::fprintf(stderr, "%s: result %u\n", header.c_str(), static_cast<unsigned>(result));
        status = 1;
      }
    }
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s: %s\n", header.c_str(), ex.what());
    status = 2;
  }
  std::fflush(stderr);
  _exit(status);
}

TEST(SystemHeadersTest, EveryTopLevelHeaderConvertsInBothStyles) {
  const std::vector<fs::path> headers = SystemHeaders();
  if (headers.empty()) GTEST_SKIP() << "no headers in /usr/include";
  int converted = 0;
  for (const fs::path& source : headers) {
    const std::string fileName = source.filename().string();
    ScratchDir dir;
    std::error_code ec;
    fs::copy_file(source, dir / fileName, ec);
    if (ec) continue;  // unreadable here
    // A name with a second "." names another header (NAME + ".h"), which
    // is not in the folder: result 1, and nothing may be written.
    const std::string unitName = UnitName(fileName);
    const bool ownHeader = fileName.find('.') == fileName.size() - 2;
    const std::uint16_t expected = ownHeader ? ResultConverted : ResultNoHeader;

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) ConvertInChild(dir / fileName, expected);

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + TimeLimit;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << fileName << ": no result within " << TimeLimit.count() << " s";
      continue;
    }
    if (WIFSIGNALED(status)) {
      ADD_FAILURE() << fileName << ": the conversion died of signal " << WTERMSIG(status);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileName << ": see the message above";

    std::vector<std::string> expectedFiles{fileName};
    if (ownHeader) expectedFiles.push_back(unitName + ".PAS");
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(dir.Files(), expectedFiles) << fileName << ": files left in its folder";
    if (ownHeader) {
      const std::string unit = ReadBytes(dir / (unitName + ".PAS"));
      EXPECT_EQ(unit.rfind("unit " + unitName + ";\r\n", 0), 0u) << fileName;
      EXPECT_TRUE(unit.size() >= 6 && unit.compare(unit.size() - 6, 6, "end.\r\n") == 0) << fileName;
      ++converted;
    }
  }
  EXPECT_GT(converted, 0);
  std::printf("converted %d of %zu headers in both styles\n", converted, headers.size());
}

}  // namespace
