// What the editor panes of both programs share: which key presses type
// text, the form of the file a pane's text belongs to (its byte-order mark,
// its single-byte form and the line end a new line takes), line ends that
// an edit never joins, and the question asked when a single-byte file can
// no longer hold the text.
#pragma once

#include <QByteArray>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include <optional>
#include <string>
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

  // Cuts the selection, or pastes the clipboard's text at it; undoes or
  // redoes the last step. Each is one command.
  void cut() override;
  void paste() override;
  void undo() override;
  void redo() override;

  // One command on the text: every change made while one lives (the
  // outermost, when they nest) undoes in one step with the line ends it
  // keeps apart, which go in when it ends. Code that changes the text
  // outside the pane's own events opens one; a change made outside any is
  // mended as soon as control returns to the event loop.
  class Command {
   public:
    explicit Command(TTextPane* pane);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

   private:
    TTextPane* pane_;
  };

 protected:
  // Every event of the pane is a command of the user's: a key, a click, a
  // drop, a menu of the pane's.
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // A key press with Alt, Ctrl or Super reaches the editor's commands
  // (Ctrl+Z, Ctrl+C and the rest) but never types its character: a chord
  // that no command takes leaves the text alone. AltGr is not Alt here.
  void keyPressEvent(QKeyEvent* event) override;
  // The editor's own context menu, run to its end inside the event that
  // opened it, so that its Cut, Paste and Delete are one command each.
  void contextMenuEvent(QContextMenuEvent* event) override;
  QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

 private:
  char byteAt(long position) const;
  // The command the editor's key map binds to the key press, or 0.
  int boundCommand(const QKeyEvent* event) const;
  // Whether the selection is a rectangle that is not empty, in a pane that
  // may be edited.
  bool rectangleSelected() const;
  // Takes out the text of a rectangle that is not empty, keeping apart the
  // line ends that joins, and leaves an empty rectangle at its left
  // column, in one undo step; false, doing nothing, without one.
  bool clearRectangle();
  void beginCommand();
  void endCommand();
  // The editor tells of a change of the text.
  void modified(int position, int type, const char* text, int length);
  // Opens the undo action that the command's mends join, before the
  // change that needs them is recorded.
  void holdUndo();
  void mark(int indicator, long position);
  // Whether the byte at `position` is a line end the command put in; marks
  // one; forgets them all once the command is over.
  bool isNew(long position) const;
  void markNew(long position);
  void forgetNew();
  // Keeps apart the line ends the command joined.
  void mend();

  FileForm form_;
  // What the editor is about to insert for a key typed, or for text pasted
  // or dropped with its line breaks already in the file's line end; empty
  // while the text of the next insertion is not known.
  mutable std::string coming_;
  // How deep in commands; whether an undo action is open for the mends;
  // whether a mend waits for the event loop.
  int commands_ = 0;
  bool undoHeld_ = false;
  bool mendQueued_ = false;
  bool mending_ = false;
  // Whether line ends the command put in are marked.
  bool newMarked_ = false;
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
