#include "SearchDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QTextDocument::FindFlags Flags(const SearchOptions& o) {
  QTextDocument::FindFlags f;
  if (o.MatchCase) f |= QTextDocument::FindCaseSensitively;
  if (o.WholeWord) f |= QTextDocument::FindWholeWords;
  if (!o.Down) f |= QTextDocument::FindBackward;
  return f;
}

// Whether the pane's selection is exactly one occurrence of the text.
bool SelectionMatches(QPlainTextEdit* pane, const SearchOptions& o) {
  const QTextCursor c = pane->textCursor();
  if (!c.hasSelection()) return false;
  QTextCursor probe(pane->document());
  probe.setPosition(c.selectionStart());
  const QTextCursor found = pane->document()->find(o.Text, probe, Flags(SearchOptions{o.Text, o.MatchCase, o.WholeWord, true}));
  return !found.isNull() && found.selectionStart() == c.selectionStart() && found.selectionEnd() == c.selectionEnd();
}

}  // namespace

bool FindInPane(QPlainTextEdit* pane, const SearchOptions& o, bool fromStart) {
  if (!pane || o.Text.isEmpty()) return false;
  QTextCursor from = pane->textCursor();
  if (fromStart) {
    from.movePosition(o.Down ? QTextCursor::Start : QTextCursor::End);
  }
  const QTextCursor found = pane->document()->find(o.Text, from, Flags(o));
  if (found.isNull()) return false;
  pane->setTextCursor(found);
  return true;
}

int ReplaceAllInPane(QPlainTextEdit* pane, const SearchOptions& o, const QString& with) {
  if (!pane || o.Text.isEmpty() || pane->isReadOnly()) return 0;
  SearchOptions down = o;
  down.Down = true;
  QTextCursor edit(pane->document());
  edit.beginEditBlock();
  int count = 0;
  QTextCursor at(pane->document());
  for (;;) {
    QTextCursor found = pane->document()->find(down.Text, at, Flags(down));
    if (found.isNull()) break;
    found.insertText(with);
    at = found;  // just after the replacement
    ++count;
  }
  edit.endEditBlock();
  return count;
}

TFindDialog::TFindDialog(QWidget* parent, bool withReplace) : QDialog(parent) {
  setWindowTitle(withReplace ? tr("Replace") : tr("Find"));
  setModal(false);

  FindEdit = new QLineEdit;
  auto* fields = new QFormLayout;
  fields->addRow(tr("Fi&nd what:"), FindEdit);
  if (withReplace) {
    ReplaceEdit = new QLineEdit;
    fields->addRow(tr("Re&place with:"), ReplaceEdit);
  }
  MatchCase = new QCheckBox(tr("Match &case"));
  WholeWord = new QCheckBox(tr("Match &whole word only"));
  Up = new QRadioButton(tr("&Up"));
  Down = new QRadioButton(tr("&Down"));
  Down->setChecked(true);
  auto* direction = new QGroupBox(tr("Direction"));
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(Up);
  directionLayout->addWidget(Down);
  direction->setVisible(!withReplace);

  auto* buttons = new QDialogButtonBox(Qt::Vertical);
  FindNextButton = buttons->addButton(tr("&Find Next"), QDialogButtonBox::ActionRole);
  FindNextButton->setDefault(true);
  connect(FindNextButton, &QPushButton::clicked, this, &TFindDialog::FindNext);
  if (withReplace) {
    ReplaceButton = buttons->addButton(tr("&Replace"), QDialogButtonBox::ActionRole);
    ReplaceAllButton = buttons->addButton(tr("Replace &All"), QDialogButtonBox::ActionRole);
    connect(ReplaceButton, &QPushButton::clicked, this, &TFindDialog::Replace);
    connect(ReplaceAllButton, &QPushButton::clicked, this, &TFindDialog::ReplaceAll);
  }
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addWidget(MatchCase);
  left->addWidget(WholeWord);
  left->addWidget(direction);
  left->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(buttons);
}

void TFindDialog::Start(QPlainTextEdit* pane, const QString& text, bool fromStart) {
  pane_ = pane;
  fromStart_ = fromStart;
  if (!text.isEmpty()) FindEdit->setText(text);
  FindEdit->selectAll();
  show();
  raise();
  activateWindow();
  FindEdit->setFocus();
}

SearchOptions TFindDialog::Options() const {
  return SearchOptions{FindEdit->text(), MatchCase->isChecked(), WholeWord->isChecked(),
                       ReplaceEdit != nullptr || Down->isChecked()};
}

void TFindDialog::FindNext() {
  const SearchOptions o = Options();
  if (o.Text.isEmpty() || !pane_) return;
  const bool fromStart = fromStart_;
  fromStart_ = false;
  emit Searched(o);
  if (!FindInPane(pane_, o, fromStart)) emit NotFound(o.Text);
}

// Replaces the selection when it is the text searched for, then finds the
// next occurrence.
void TFindDialog::Replace() {
  const SearchOptions o = Options();
  if (o.Text.isEmpty() || !pane_) return;
  if (!pane_->isReadOnly() && SelectionMatches(pane_, o)) pane_->textCursor().insertText(ReplaceEdit->text());
  FindNext();
}

void TFindDialog::ReplaceAll() {
  const SearchOptions o = Options();
  if (o.Text.isEmpty() || !pane_) return;
  emit Searched(o);
  if (ReplaceAllInPane(pane_, o, ReplaceEdit->text()) == 0) emit NotFound(o.Text);
}
