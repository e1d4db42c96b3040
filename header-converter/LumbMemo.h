// The text panes of GUILumbrik's window: text panes that know the file
// their text came from. A file's bytes are kept, so that a pane saves back
// exactly what it loaded and an edit changes only what was edited: the
// file's form (its byte-order mark, its single-byte form, the line end a new
// line takes, and its last line end, which the pane shows no empty line
// after) is held by the pane, and every other line end (LF, CR LF or CR)
// stays as the file has it. Loading costs time and memory linear in the
// file's size and adds nothing to the undo history; a load that fails
// leaves the pane as it was.
#pragma once

#include <string>
#include <string_view>

#include "TextPane.h"

// A file's text as a pane takes it: UTF-8 with the file's line ends but for
// its last one, which the pane does not show as an empty line (unless it is
// all the file holds besides a byte-order mark) and the form holds aside;
// and the file's form. Throws std::runtime_error naming the file when the
// bytes hold a NUL.
PaneText PaneTextOf(std::string_view bytes, const std::string& fileName);

// The bytes to write for a pane's text `utf8` in the form `form` to the
// file `fileName`: the byte-order mark when the form has one, the text's
// lines with their own line ends, then the last line end the form holds,
// all in the form's encoding; only the mark, if any, for an empty text. A
// text ending in a CR, whose empty last line an LF after it would hide,
// ends with a new line's line end instead (CR LF for LF). Throws
// std::runtime_error naming the file when a character cannot be written
// single-byte.
std::string PaneFileBytes(std::string_view utf8, const FileForm& form, const std::string& fileName);

class TLumbMemo;

// A text made ready for a pane in an editor document of its own, with the
// file it belongs to and that file's form; or, once shown, what the pane
// showed before (its text, undo history, modified flag, file, form and
// caret), to be shown again.
class TLumbPaneDocument {
 public:
  TLumbPaneDocument(TLumbPaneDocument&& other) noexcept;
  TLumbPaneDocument& operator=(TLumbPaneDocument&&) = delete;
  ~TLumbPaneDocument();

 private:
  friend class TLumbMemo;
  TLumbPaneDocument(TLumbMemo* pane, void* document, FileForm form, std::string fileName)
      : pane_(pane), document_(document), form_(std::move(form)), fileName_(std::move(fileName)) {}

  TLumbMemo* pane_;
  void* document_;  // one reference to the editor's document, or null
  FileForm form_;
  std::string fileName_;
  long caret_ = 0, anchor_ = 0, firstLine_ = 0, xOffset_ = 0;
};

class TLumbMemo : public TTextPane {
  Q_OBJECT

 public:
  explicit TLumbMemo(QWidget* parent = nullptr);

  // Shows text that belongs to fileName (full name; empty for none) with
  // nothing to undo and nothing modified. Throws std::bad_alloc, the pane
  // left as it was, when the memory runs out.
  void Load(const PaneText& text, const std::string& fileName);
  // The two steps of Load. Prepare fills a document of the pane's own with
  // the text and changes nothing the pane shows; Show puts a document in the
  // pane and gives back the one it showed, which Show takes back to put the
  // pane as it was. Both throw std::bad_alloc, the pane left as it was.
  TLumbPaneDocument Prepare(const PaneText& text, const std::string& fileName);
  TLumbPaneDocument Show(TLumbPaneDocument document);

  // The bytes to write for the pane's text, form and file (PaneFileBytes).
  std::string FileBytes() const;
  // The pane's text, UTF-8: not the file's bytes (FileBytes).
  std::string Utf8Text() const;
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
  friend class TLumbPaneDocument;

  // The settings of the editor that belong to its document rather than to
  // the view, which a new document must be given.
  struct DocumentSettings {
    long codePage, tabWidth, indent, useTabs, tabIndents, backspaceUnindents, readOnly;
  };
  DocumentSettings documentSettings() const;
  void applyDocumentSettings(const DocumentSettings& settings, const FileForm& form);
  // Puts `document` in the view; false, with the view showing `fallback`
  // again, when the memory runs out.
  bool setDocument(void* document, void* fallback);

  std::string fileName_;
};
