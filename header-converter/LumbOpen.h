// LumbOpen: the window's file commands without Qt. FileOpen converts a batch
// of chosen headers through the engine and reports to an OpenView; the pane
// files are read and written here as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LumbPars.h"

namespace lumbrik {

// What FileOpen needs of the window.
class OpenView {
 public:
  virtual ~OpenView() = default;
  // Empties the list of converted files.
  virtual void ClearList() = 0;
  // The files the user chooses, in the dialog's order (full names); none
  // when the dialog is cancelled.
  virtual std::vector<std::string> ChooseFiles() = 0;
  // Adds a line to the message pane.
  virtual void AddMessage(const std::string& line) = 0;
  // Adds a list item captioned with the file's name without its folder;
  // file is the full name.
  virtual void AddItem(const std::string& caption, const std::string& file) = 0;
  // Shows the header and its unit (full names) in the two panes.
  virtual void LoadPanes(const std::string& header, const std::string& unit) = 0;
};

// The message lines of results 1 and 2 for the chosen file's full name.
std::string NoHeaderMessage(const std::string& file);
std::string UnitKeptMessage(const std::string& file);
// The message line for a header line that the engine cut at 255 bytes.
std::string CutLineMessage(const std::string& header, std::int32_t line);

// The Open command: clears the list, lets the user choose headers and
// converts each with one ConvertHeader call in the given style, adding a
// message line for results 1 and 2, one for every header line the engine
// cut, and one list item a file whatever the result; then shows the first
// file and its unit in the panes. An exception (from the engine or while
// loading a pane) ends the batch where it is and leaves the command; the
// items added so far stay.
void FileOpen(OpenView& view, LumbEngine& engine, bool explicitStyle);

// The file name without its folder.
std::string BareName(const std::string& file);

// The message of a file that cannot be opened: Cannot open file "NAME". REASON
std::string CannotOpenMessage(const std::string& file, const std::string& reason);
// The reason when the file's text cannot be held in memory.
inline constexpr const char* TooLargeToOpen = "The file is too large to open";

// The whole file as bytes, read as ReadFileBytes does (a file that is not a
// regular file refused without waiting); throws std::runtime_error with the
// message CannotOpenMessage gives (TooLargeToOpen when its content cannot be
// held in memory).
std::string ReadPaneFile(const std::string& file);

// Replaces the file's content by bytes as WriteFileAtomic does (mode, owner
// and symbolic link kept; a file the user may not write refused; written in
// place when its folder takes no temporary file). Throws std::runtime_error
// with the message Cannot create file "NAME". REASON, followed for a file
// that was there by "; the file was left as it was" (or, when a write in
// place could not put the old content back, "; the file is damaged").
void WriteFileReplacing(const std::string& file, const std::string& bytes);

// Every line followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace lumbrik
