// The options dialog of an editor pane: font, tab width, right margin,
// gutter, auto indent and colours.
#pragma once

#include <QDialog>

#include "syntaxmemo.h"

class QCheckBox;
class QFontComboBox;
class QPushButton;
class QSpinBox;

class TEditorOptions : public QDialog {
  Q_OBJECT

 public:
  TEditorOptions(const EditorSettings& settings, QWidget* parent = nullptr);

  // The settings as the dialog's controls hold them.
  EditorSettings Settings() const;

  QFontComboBox* fontName;
  QSpinBox* fontSize;
  QSpinBox* tabWidth;
  QCheckBox* showRightMargin;
  QSpinBox* rightMargin;
  QCheckBox* showGutter;
  QCheckBox* autoIndent;
  QPushButton* backgroundColour;
  QPushButton* selectionColour;
  QPushButton* gutterColour;

  // The colour chosen for a button (shown on it).
  void SetColour(QPushButton* button, const QColor& colour);
  QColor Colour(const QPushButton* button) const;

 private:
  void chooseColour(QPushButton* button);

  EditorSettings original_;
  bool fontChosen_ = false;  // the font list was changed by the user
};

// The pane's options command: the dialog, applied to the pane when it is
// accepted; for a pane without a highlighting lexer the message
// "No active parser" instead.
void EditorOptions(TSyntaxMemo* memo, QWidget* parent);
