/*
 * Runs a batch of header conversions against an abstract view, and reads and writes pane files as
 * raw bytes. FileOpen turns the engine's result codes and cut lines into messages, then has the
 * view load the first file with its unit. The file helpers turn the byte layer's typed errors into
 * std::runtime_error, whose text names the file.
 */
#include "LumbOpen.h"

#include <cerrno>
#include <stdexcept>

#include "filebytes.h"

namespace lumbrik {

std::string NoHeaderMessage(const std::string& file) { return "Error: could not open " + file + " header file!"; }

std::string UnitKeptMessage(const std::string& file) { return "Error: output file for " + file + " already exists!"; }

std::string CutLineMessage(const std::string& header, std::int32_t line) {
  return "Warning: line " + std::to_string(line) + " of " + header + " is longer than 255 bytes and was cut!";
}

std::string BareName(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

void FileOpen(OpenView& view, LumbEngine& engine, bool explicitStyle) {
  view.ClearList();
  const std::vector<std::string> files = view.ChooseFiles();
  // A cancelled dialog leaves the panes alone, but the list is already empty; files.front() below
  // relies on this return.
  if (files.empty()) return;
  for (const std::string& file : files) {
    switch (engine.ConvertHeader(file, explicitStyle)) {
      case ResultNoHeader: view.AddMessage(NoHeaderMessage(file)); break;
      case ResultUnitKept: view.AddMessage(UnitKeptMessage(file)); break;
      default: break;
    }
    // ConvertHeader clears the cut lines when it starts, so they are collected before the next
    // file is converted.
    for (const std::int32_t line : engine.CutLines()) view.AddMessage(CutLineMessage(engine.HeaderRead(), line));
    view.AddItem(BareName(file), file);
  }
  // By full name: the unit is the one the engine writes for the header,
  // whatever the case of its name.
  view.LoadPanes(files.front(), UnitFileFor(files.front()));
}

std::string CannotOpenMessage(const std::string& file, const std::string& reason) {
  return "Cannot open file \"" + file + "\". " + reason;
}

std::string ReadPaneFile(const std::string& file) {
  try {
    return ReadFileBytes(file);
  } catch (const FileReadError& e) {
    // ENOMEM gets its own wording; other codes keep the reader's reason.
    throw std::runtime_error(CannotOpenMessage(file, e.Code() == ENOMEM ? TooLargeToOpen : e.Reason()));
  }
}

void WriteFileReplacing(const std::string& file, const std::string& bytes) {
  try {
    WriteFileAtomic(file, bytes);
  } catch (const FileWriteError& e) {
    const std::string note = e.OldFileNote();
    throw std::runtime_error("Cannot create file \"" + file + "\". " + e.Reason() + (note.empty() ? "" : "; " + note));
  }
}

// The last line is terminated too: "a", "b" gives "a\r\nb\r\n", and no lines give an empty text.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace lumbrik
