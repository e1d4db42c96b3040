// What the editor panes of both programs share: which key presses type
// text, and the form of the file a pane's text belongs to (its byte-order
// mark, its single-byte form and the line end a new line takes), with the
// question asked when a single-byte file can no longer hold the text.
#pragma once

#include <QString>
#include <Qsci/qsciscintilla.h>

#include <optional>
#include <string_view>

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

 protected:
  // A key press with Alt or Ctrl reaches the editor's commands (Ctrl+Z,
  // Ctrl+C and the rest) but never types its character: a chord that no
  // command takes leaves the text alone. AltGr is not Alt here.
  // A line break typed next to a lone CR before it or an LF after it would
  // make one CR LF of the two, so that no new line showed and the
  // neighbouring line's end changed: there it is CR LF.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Whether the form's line end, typed over the selection, would join a
  // CR before it or an LF after it into one CR LF.
  bool JoinsANeighbour();

  FileForm form_;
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
