/*
 * Edits a copy of a pane's settings in a modal dialog and hands it back to the pane only after OK.
 * The constructor fills the controls from the given settings, and Settings() lays the controls'
 * values over the copy kept in original_, so a setting without a control passes through unchanged.
 * The colour buttons carry their colours as a dynamic property, which is what Settings() reads
 * back.
 */
#include "editoptions.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range must be set before the value, since a spin box clamps to the range it has at that
// moment (0 to 99 by default): a right margin of 120 would become 99.
QSpinBox* Spin(int low, int high, int value) {
  auto* s = new QSpinBox;
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

QCheckBox* Check(const QString& text, bool on) {
  auto* c = new QCheckBox(text);
  c->setChecked(on);
  return c;
}

}  // namespace

TEditorOptions::TEditorOptions(const EditorSettings& s, QWidget* parent) : QDialog(parent), original_(s) {
  setObjectName("EditorOptions");
  setWindowTitle("Editor options");

  fontName = new QFontComboBox;
  fontName->setFontFilters(QFontComboBox::MonospacedFonts);
  // Set before the signal is connected, so that filling the box does not count as a choice by the
  // user.
  fontName->setCurrentFont(s.font);
  // A font the list does not hold stays unless the user picks another one.
  connect(fontName, &QFontComboBox::currentFontChanged, this, [this] { fontChosen_ = true; });
  // A font sized in pixels reports a point size of -1; the box then starts at 10, and OK makes
  // that the font's size.
  fontSize = Spin(4, 72, s.font.pointSize() > 0 ? s.font.pointSize() : 10);
  tabWidth = Spin(1, 32, s.tabWidth);
  showRightMargin = Check("Show right margin", s.showRightMargin);
  rightMargin = Spin(1, 1000, s.rightMargin);
  showGutter = Check("Show gutter", s.showGutter);
  autoIndent = Check("Auto indent", s.autoIndent);
  backgroundColour = new QPushButton;
  selectionColour = new QPushButton;
  gutterColour = new QPushButton;
  SetColour(backgroundColour, s.background);
  SetColour(selectionColour, s.selection);
  SetColour(gutterColour, s.gutter);
  for (QPushButton* b : {backgroundColour, selectionColour, gutterColour})
    connect(b, &QPushButton::clicked, this, [this, b] { chooseColour(b); });

  auto* form = new QFormLayout;
  form->addRow("Font:", fontName);
  form->addRow("Size:", fontSize);
  form->addRow("Tab width:", tabWidth);
  // The check box takes the label's place, so the switch and the column number it belongs to share
  // one row.
  form->addRow(showRightMargin, rightMargin);
  form->addRow(showGutter);
  form->addRow(autoIndent);
  form->addRow("Background:", backgroundColour);
  form->addRow("Selection:", selectionColour);
  form->addRow("Gutter:", gutterColour);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The controls were made without a parent; installing the layout on the dialog makes them its
  // children, to be deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void TEditorOptions::SetColour(QPushButton* button, const QColor& colour) {
  // The property is the value itself; text and style only display it. An invalid colour is kept as
  // it is, shown as "Default" with the style sheet cleared.
  button->setProperty("colour", colour);
  button->setText(colour.isValid() ? colour.name() : QString("Default"));
  button->setStyleSheet(colour.isValid() ? QString("background-color: %1").arg(colour.name()) : QString());
}

QColor TEditorOptions::Colour(const QPushButton* button) const { return button->property("colour").value<QColor>(); }

void TEditorOptions::chooseColour(QPushButton* button) {
  const QColor c = QColorDialog::getColor(Colour(button), this);
  // Cancelling the colour dialog returns an invalid colour, which must not replace the one already
  // held.
  if (c.isValid()) SetColour(button, c);
}

EditorSettings TEditorOptions::Settings() const {
  EditorSettings s = original_;
  // The family is written only after a choice by the user, because the box may show another font
  // than the one the pane has.
  if (fontChosen_) s.font.setFamily(fontName->currentFont().family());
  s.font.setPointSize(fontSize->value());
  s.tabWidth = tabWidth->value();
  s.showRightMargin = showRightMargin->isChecked();
  s.rightMargin = rightMargin->value();
  s.showGutter = showGutter->isChecked();
  s.autoIndent = autoIndent->isChecked();
  s.background = Colour(backgroundColour);
  s.selection = Colour(selectionColour);
  s.gutter = Colour(gutterColour);
  return s;
}

void EditorOptions(TSyntaxMemo* memo, QWidget* parent) {
  if (!memo->lexer()) {
    QMessageBox::information(parent, "Information", "No active parser", QMessageBox::Ok);
    return;
  }
  TEditorOptions dialog(memo->Settings(), parent);
  if (dialog.exec() == QDialog::Accepted) memo->ApplySettings(dialog.Settings());
}
