#include "LumbOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lumbrik {

std::string NoHeaderMessage(const std::string& file) { return "Error: could not open " + file + " header file!"; }

std::string UnitKeptMessage(const std::string& file) { return "Error: output file for " + file + " already exists!"; }

std::string BareName(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

void FileOpen(OpenView& view, LumbEngine& engine, bool explicitStyle) {
  view.ClearList();
  const std::vector<std::string> files = view.ChooseFiles();
  if (files.empty()) return;
  for (const std::string& file : files) {
    switch (engine.ConvertHeader(file, explicitStyle)) {
      case ResultNoHeader:
        view.AddMessage(NoHeaderMessage(file));
        break;
      case ResultUnitKept:
        view.AddMessage(UnitKeptMessage(file));
        break;
      default:
        break;
    }
    view.AddItem(BareName(file), file);
  }
  // By full name: the unit is the one the engine writes for the header,
  // whatever the case of its name.
  view.LoadPanes(files.front(), UnitFileFor(files.front()));
}

std::string ReadPaneFile(const std::string& file) {
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  struct stat st {};
  if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
    errno = EISDIR;
  }
  if (!f) throw std::runtime_error("Cannot open file \"" + file + "\". " + std::strerror(errno ? errno : ENOENT));
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  const int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (err) throw std::runtime_error("Cannot open file \"" + file + "\". " + std::strerror(err));
  return bytes;
}

void WriteFileReplacing(const std::string& file, const std::string& bytes) {
  auto fail = [&file](int err) -> void {
    throw std::runtime_error("Cannot create file \"" + file + "\". " + std::strerror(err ? err : EIO));
  };
  struct stat old {};
  const bool existed = stat(file.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) fail(EISDIR);

  std::string temp = file + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) fail(errno);
  int err = 0;
  for (std::size_t done = 0; done < bytes.size() && !err;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // A new file gets what the umask allows; a replaced one keeps its mode.
  mode_t mode = 0666;
  if (existed) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  if (!err && fchmod(fd, mode) != 0) err = errno;
  if (!err && fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && std::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err) {
    std::remove(temp.c_str());
    fail(err);
  }
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::size_t stop = end;
    if (!last && stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace lumbrik
