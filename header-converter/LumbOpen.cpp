#include "LumbOpen.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "filebytes.h"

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
      case ResultNoHeader: view.AddMessage(NoHeaderMessage(file)); break;
      case ResultUnitKept: view.AddMessage(UnitKeptMessage(file)); break;
      default: break;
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
  if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  const int err = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (err) throw std::runtime_error("Cannot open file \"" + file + "\". " + std::strerror(err));
  return bytes;
}

void WriteFileReplacing(const std::string& file, const std::string& bytes) {
  try {
    WriteFileAtomic(file, bytes);
  } catch (const FileWriteError& e) {
    throw std::runtime_error("Cannot create file \"" + file + "\". " + e.Reason());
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
