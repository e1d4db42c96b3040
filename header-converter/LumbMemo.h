// The text panes of GUILumbrik's window: a QScintilla editor that holds a
// file's text and knows the file it came from. A file's bytes are kept, so
// that a pane saves back exactly what it loaded and an edit changes only
// what was edited: text that is valid UTF-8 is shown as it is, any other
// text one character a byte (Latin-1) and saved back the same way; every
// line end (LF, CR LF or CR) stays as the file has it, and a new line gets
// the one the file uses most. Loading costs time and memory linear in the
// file's size and adds nothing to the undo history.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <string>
#include <string_view>

// A file's text as a pane takes it: UTF-8 with the file's line ends but for
// its last one, which the pane does not show as an empty line (unless it is
// the whole file); that line end; the line end the file uses most (CR LF when it has none); and
// whether the file was single-byte. Throws std::runtime_error naming the
// file when the bytes hold a NUL.
struct LumbPaneText {
  std::string utf8;
  std::string finalLineEnd;
  QsciScintilla::EolMode lineEnd = QsciScintilla::EolWindows;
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
  // The bytes to write for the pane's text: its lines with their own line
  // ends, the file's last line end after them (CR LF in a pane not loaded
  // from a file), in the file's own encoding; none for an empty pane.
  // Throws std::runtime_error when a character cannot be written
  // single-byte.
  std::string FileBytes() const;
  // The pane's text as UTF-8 bytes.
  std::string Bytes() const;
  // Marks the text as saved.
  void MarkSaved();
  // Adds a line at the end and shows it (the message pane).
  void AddLine(const QString& line);

  // The file the text was loaded from (full name, as bytes), or empty.
  const std::string& FileName() const { return fileName_; }
  bool Latin1File() const { return latin1_; }

 protected:
  // Tab is text; Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string fileName_;
  // The programs end every line they write with CR LF.
  std::string finalLineEnd_ = "\r\n";
  bool latin1_ = false;
};
