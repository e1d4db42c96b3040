// What the editor panes of both programs share: which key presses type
// text, the form of the file a pane's text belongs to (its byte-order mark,
// its single-byte form and the line end a new line takes), line ends that
// an edit never joins, and the question asked when a single-byte file can
// no longer hold the text.
#pragma once

#include <QByteArray>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filebytes.h"

class QWidget;

class TTextPane : public QsciScintilla {
  Q_OBJECT

 public:
  explicit TTextPane(QWidget* parent = nullptr);

  // The form of the file the text belongs to; Save writes the text in it.
  const FileForm& Form() const { return form_; }
  // A line break typed or pasted from now on takes the form's line end.
  void SetForm(const FileForm& form);

  // Cuts the selection, or pastes the clipboard's text at it.
  void cut() override;
  void paste() override;

 protected:
  // A key press with Alt or Ctrl reaches the editor's commands (Ctrl+Z,
  // Ctrl+C and the rest) but never types its character: a chord that no
  // command takes leaves the text alone. AltGr is not Alt here.
  void keyPressEvent(QKeyEvent* event) override;
  // The editor's own context menu, run to its end here, so that its Cut,
  // Paste and Delete are edits of the user's as the keys are.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A middle click pastes the selection of the window system.
  void mousePressEvent(QMouseEvent* event) override;
  QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
  void dropEvent(QDropEvent* event) override;

 private:
  char byteAt(long position) const;
  // Runs an edit the user makes (a key, a paste, a cut, a drop, a command
  // of the context menu), keeping the line ends it leaves apart.
  void userEdit(const std::function<void()>& edit);
  // The editor is about to put `length` bytes in at `position`, or to
  // delete them from there.
  void insertionComing(long position, long length);
  void deletionComing(long position, long length);

  FileForm form_;
  // What the editor is about to insert for a line break typed or for text
  // pasted or dropped, with its line breaks already in the file's line end;
  // empty while none is coming.
  mutable std::string coming_;
  // Inside an edit of the user's: how deep, where a deletion brought a lone
  // CR and an LF together, and whether an undo action is open for the CR
  // that keeps them apart.
  int editing_ = 0;
  std::vector<long> joins_;
  bool joinGroup_ = false;
};

// The editor's line end mode for a line end.
QsciScintilla::EolMode EolModeOf(LineEnd end);

// The form in which to write `utf8`, a pane's text whose file has the form
// `form`, to `fileName`: that form while it holds the text; when a
// single-byte file can no longer hold it, the user is asked (in a box
// titled `title`) whether to write UTF-8 instead, and a No gives none:
// nothing is to be written.
std::optional<FileForm> FormToSave(QWidget* parent, const QString& title, std::string_view utf8, const FileForm& form,
                                   const QString& fileName);
