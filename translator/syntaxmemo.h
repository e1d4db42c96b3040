// The editor pane of the workbench: a text pane with the settings the
// options dialog changes, a line-number gutter as wide as the line count
// needs, files dropped on it, and an undo history that brings back the file
// and its form with the text of an Open or a translation.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include <string>
#include <vector>

#include "TextPane.h"
#include "textlines.h"

// What the pane's options dialog sets.
struct EditorSettings {
  QFont font;
  int tabWidth = 4;
  bool showRightMargin = true;
  int rightMargin = 80;
  bool showGutter = true;
  bool autoIndent = true;
  QColor background = Qt::white;
  QColor selection;
  QColor gutter;  // invalid: the default colour
};

class TSyntaxMemo : public TTextPane {
  Q_OBJECT

 public:
  explicit TSyntaxMemo(QWidget* parent = nullptr);

  const EditorSettings& Settings() const { return settings_; }
  void ApplySettings(const EditorSettings& settings);

  // The pane's text, UTF-8 (not the file's bytes: the form says how they
  // differ), and replacing it (undoable).
  std::string Utf8Text() const;
  void SetUtf8Text(const std::string& utf8);
  // Replaces the text by the file `fileName`'s text `utf8`, as one undoable step with
  // its name and form, and marks the text unmodified. Throws std::bad_alloc
  // when the memory for it cannot be had; the pane's text, file, form,
  // modified flag and undo history are then as they were.
  void LoadFileText(const std::string& utf8, const FileForm& form, const QString& fileName);
  // The text was written to `fileName` in the form `form`: the pane is tied
  // to that file and unmodified.
  void Saved(const QString& fileName, const FileForm& form);
  // One undoable step that replaces a byte range.
  void ApplyEdit(const TextEdit& edit);
  // Clears the whole text as one undoable step, as Select All and Delete
  // do: the pane keeps its file and that file's form.
  void EraseAll();
  // Replaces the whole text by a text that comes from no file, as one
  // undoable step: the pane keeps its file's name but has the form of a new
  // text (UTF-8 with CR LF, no byte-order mark) until the step is undone.
  void SetNewText(const std::string& bytes);

  // The file the text was last loaded from or saved to; empty for none.
  // Undo and redo of a load bring it back with the text.
  QString FileName;

  // The characters the line-number gutter has room for.
  int GutterDigits() const { return gutterDigits_; }

 signals:
  // A file dropped on the pane (the first, when several are).
  void FileDropped(const QString& fileName);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What ties the text to a file.
  struct PaneFile {
    QString name;
    FileForm form;
  };
  // A change of the pane's file, a step of an undo action.
  struct FileChange {
    PaneFile before, after;
    // A load also tells whether the text it leaves on undo or redo is its
    // file's text: after it always, before it when the text was unmodified,
    // and either only while no file has been written since.
    bool load = false;
    bool unmodifiedBefore = false;
    unsigned saves = 0;
  };

  void updateGutter();
  // Adds `change` as a step of the current undo action and makes it.
  void changeFileUndoably(FileChange change);
  void fileUndoneOrRedone(int modificationType, int token);

  EditorSettings settings_;
  int gutterDigits_ = 0;
  // Every change of the pane's file; its undo token is its index plus one.
  std::vector<FileChange> fileChanges_;
  // The files written from the pane so far.
  unsigned saves_ = 0;
  // Set while an undo or redo runs whose text is its file's text once the
  // last of its steps is done.
  bool unmodifiedAtEnd_ = false;
  // The file and form the text belongs to at the editor's unmodified point.
  PaneFile savePointFile_;
};
