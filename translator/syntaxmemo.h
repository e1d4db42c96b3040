// The editor pane of the workbench: a QScintilla editor with the settings
// the options dialog changes, a line-number gutter as wide as the line count
// needs, files dropped on it, and key presses with Alt or Ctrl that no
// editor command takes kept out of the text.
#pragma once

#include <QColor>
#include <QFont>
#include <Qsci/qsciscintilla.h>

#include <string>
#include <utility>
#include <vector>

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

class TSyntaxMemo : public QsciScintilla {
  Q_OBJECT

 public:
  explicit TSyntaxMemo(QWidget* parent = nullptr);

  const EditorSettings& Settings() const { return settings_; }
  void ApplySettings(const EditorSettings& settings);

  // The text as bytes (UTF-8), and replacing it (undoable).
  std::string Bytes() const;
  void SetBytes(const std::string& bytes);
  // Replaces the text by a file's, as one undoable step with its form
  // (Latin1File), and marks the text unmodified.
  void LoadBytes(const std::string& bytes, bool latin1);
  // One undoable step that replaces a byte range.
  void ApplyEdit(const TextEdit& edit);
  // Clears the whole text as one undoable step; the pane is UTF-8 again
  // until the step is undone.
  void EraseAll();

  // Whether the text came from a single-byte file and is saved as one.
  // Undo and redo bring back the form with the text of a load or an erase.
  bool Latin1File = false;

  // The characters the line-number gutter has room for.
  int GutterDigits() const { return gutterDigits_; }

 signals:
  // A file dropped on the pane (the first, when several are).
  void FileDropped(const QString& fileName);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void updateGutter();
  // Sets Latin1File as a step of the current undo action.
  void setFormUndoably(bool latin1);
  void formUndoneOrRedone(int modificationType, int token);

  EditorSettings settings_;
  int gutterDigits_ = 0;
  // The form before and after each change of it; its undo token is its
  // index plus one.
  std::vector<std::pair<bool, bool>> formChanges_;
};
