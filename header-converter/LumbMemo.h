// The text panes of GUILumbrik's window: a QScintilla editor that holds a
// file's text and knows the file it came from. A file's bytes are kept: text
// that is valid UTF-8 is shown as it is, any other text one character a byte
// (Latin-1) and saved back the same way; CR LF line ends show as line ends
// and are written again on saving. Loading costs time and memory linear in
// the file's size and adds nothing to the undo history.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>

// A file's text as a pane takes it: UTF-8 with LF line ends where the file
// had CR LF, and whether the file was single-byte. The pane's text for
// bytes; throws std::runtime_error naming the file when they hold a NUL.
struct LumbPaneText {
  std::string utf8;
  bool latin1 = false;
};
LumbPaneText PaneTextOf(std::string bytes, const std::string& fileName);

class TLumbMemo : public QsciScintilla {
  Q_OBJECT

 public:
  explicit TLumbMemo(QWidget* parent = nullptr);

  // Shows text that belongs to fileName (full name; empty for none) with
  // nothing to undo and nothing modified.
  void Load(const LumbPaneText& text, const std::string& fileName);
  // The bytes to write for the pane's text: every line ended by CR LF, in
  // the file's own encoding. Throws std::runtime_error when a character
  // cannot be written single-byte.
  std::string FileBytes() const;
  // The pane's text as UTF-8 bytes.
  std::string Bytes() const;
  // Marks the text as saved.
  void MarkSaved();
  // Adds a line at the end (the message pane).
  void AddLine(const QString& line);

  // The file the text was loaded from (full name, as bytes), or empty.
  const std::string& FileName() const { return fileName_; }
  bool Latin1File() const { return latin1_; }

 private:
  std::string fileName_;
  bool latin1_ = false;
};
