// The text panes of GUILumbrik's window: text panes that know the file
// their text came from. A file's bytes are kept, so that a pane saves back
// exactly what it loaded and an edit changes only what was edited: the
// file's form (its byte-order mark, its single-byte form, the line end a new
// line takes) is held by the pane, and every line end (LF, CR LF or CR)
// stays as the file has it. The file's last line end is held aside too: the
// pane shows no empty line after it. Loading costs time and memory linear in
// the file's size and adds nothing to the undo history.
#pragma once

#include <string>
#include <string_view>

#include "TextPane.h"

// A file's text as a pane takes it: UTF-8 with the file's line ends but for
// its last one, which the pane does not show as an empty line (unless it is
// all the file holds besides a byte-order mark); that line end; and the
// file's form. Throws std::runtime_error naming the file when the bytes hold
// a NUL.
struct LumbPaneText {
  std::string utf8;
  std::string finalLineEnd;
  FileForm form;
};
LumbPaneText PaneTextOf(std::string_view bytes, const std::string& fileName);

class TLumbMemo : public TTextPane {
  Q_OBJECT

 public:
  explicit TLumbMemo(QWidget* parent = nullptr);

  // Shows text that belongs to fileName (full name; empty for none) with
  // nothing to undo and nothing modified.
  void Load(const LumbPaneText& text, const std::string& fileName);
  // The bytes to write for the pane's text `utf8` in the form `form` to the
  // file `fileName`: the byte-order mark when the form has one, the text's
  // lines with their own line ends, then the file's last line end (CR LF in
  // a pane not loaded from a file), all in the form's encoding; only the
  // mark, if any, for an empty text. A text ending in a CR, whose empty last
  // line an LF after it would hide, ends with a new line's line end instead
  // (CR LF for LF). Throws std::runtime_error naming the file when a
  // character cannot be written single-byte.
  std::string FileBytes(std::string_view utf8, const FileForm& form, const std::string& fileName) const;
  // The same for the pane's own text, form and file.
  std::string FileBytes() const;
  // The pane's text as UTF-8 bytes.
  std::string Bytes() const;
  // Marks the text as saved.
  void MarkSaved();
  // The text was written to the pane's own file in the form `form`: the
  // pane takes that form and is unmodified.
  void Saved(const FileForm& form);
  // Adds a line at the end and shows it (the message pane).
  void AddLine(const QString& line);

  // The file the text was loaded from (full name, as bytes), or empty.
  const std::string& FileName() const { return fileName_; }

 protected:
  // Tab is text; Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The line end to write after `utf8`, the pane's text, in a file whose
  // new lines take `newLine`.
  std::string_view LastLineEnd(std::string_view utf8, LineEnd newLine) const;

  std::string fileName_;
  // The programs end every line they write with CR LF.
  std::string finalLineEnd_ = "\r\n";
};
