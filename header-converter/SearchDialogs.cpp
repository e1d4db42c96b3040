#include "SearchDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <Qsci/qsciscintilla.h>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

long Send(QsciScintilla* pane, unsigned int message, unsigned long w = 0, long l = 0) {
  return pane->SendScintilla(message, w, l);
}

// Searches the pane's text between start and end (backwards when end lies
// before start); the match's byte range, or false.
bool SearchRange(QsciScintilla* pane, const SearchOptions& o, long start, long end, long* from, long* to) {
  const QByteArray needle = o.Text.toUtf8();
  long flags = 0;
  if (o.MatchCase) flags |= QsciScintillaBase::SCFIND_MATCHCASE;
  if (o.WholeWord) flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
  Send(pane, QsciScintillaBase::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
  Send(pane, QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
  const long at = pane->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()),
                                      needle.constData());
  if (at < 0) return false;
  *from = Send(pane, QsciScintillaBase::SCI_GETTARGETSTART);
  *to = Send(pane, QsciScintillaBase::SCI_GETTARGETEND);
  return true;
}

// Whether the pane's selection is exactly one occurrence of the text.
bool SelectionMatches(QsciScintilla* pane, const SearchOptions& o) {
  const long start = Send(pane, QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long end = Send(pane, QsciScintillaBase::SCI_GETSELECTIONEND);
  long from = 0, to = 0;
  return start != end && SearchRange(pane, o, start, end, &from, &to) && from == start && to == end;
}

}  // namespace

bool FindInPane(QsciScintilla* pane, const SearchOptions& o, bool fromStart) {
  if (!pane || o.Text.isEmpty()) return false;
  const long length = Send(pane, QsciScintillaBase::SCI_GETLENGTH);
  long start, end;
  if (o.Down) {
    start = fromStart ? 0 : Send(pane, QsciScintillaBase::SCI_GETSELECTIONEND);
    end = length;
  } else {
    start = fromStart ? length : Send(pane, QsciScintillaBase::SCI_GETSELECTIONSTART);
    end = 0;
  }
  long from = 0, to = 0;
  if (!SearchRange(pane, o, start, end, &from, &to)) return false;
  Send(pane, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(from), to);
  Send(pane, QsciScintillaBase::SCI_SCROLLCARET);
  return true;
}

namespace {

// Appends `piece` to `out`, the text replacing a stretch of a pane, where
// the pieces come from the pane's text (`fromText`) and from the
// replacement in turn. A CR that ends one piece and an LF that starts the
// next would make one CR LF of two line ends: a CR of the replacement's
// becomes CR LF, and a CR of the text stays and gets a CR LF after it, as
// the pane keeps line ends apart under any other edit.
void AppendApart(std::string& out, bool& lastFromText, std::string_view piece, bool fromText) {
  if (piece.empty()) return;
  if (!out.empty() && out.back() == '\r' && piece.front() == '\n') out += lastFromText || !fromText ? '\r' : '\n';
  out += piece;
  lastFromText = fromText;
}

}  // namespace

// Every match is found first and the text replaced in one change: the
// editor's cost for a change grows with its place in the text (it reports
// that place in characters, counted from the start), so that one change a
// match would cost time growing with the square of the matches.
int ReplaceAllInPane(TTextPane* pane, const SearchOptions& o, const QString& with) {
  if (!pane || o.Text.isEmpty() || pane->isReadOnly()) return 0;
  const QByteArray replacement = with.toUtf8();
  const long length = Send(pane, QsciScintillaBase::SCI_GETLENGTH);
  std::vector<std::pair<long, long>> matches;
  long from = 0, to = 0;
  for (long at = 0; at < length && SearchRange(pane, o, at, length, &from, &to) && to > from; at = to)
    matches.emplace_back(from, to);
  if (matches.empty()) return 0;

  const long first = matches.front().first, last = matches.back().second;
  const auto* text = reinterpret_cast<const char*>(
      Send(pane, QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(first), last - first));
  const std::string_view with8(replacement.constData(), static_cast<std::size_t>(replacement.size()));
  std::string out;
  out.reserve(static_cast<std::size_t>(last - first) + matches.size() * with8.size());
  bool lastFromText = false;
  long kept = first;
  for (const auto& [start, end] : matches) {
    AppendApart(out, lastFromText, std::string_view(text + (kept - first), static_cast<std::size_t>(start - kept)),
                true);
    AppendApart(out, lastFromText, with8, false);
    kept = end;
  }

  const TTextPane::Command command(pane);
  pane->beginUndoAction();
  Send(pane, QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(first), last);
  pane->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(out.size()), out.data());
  pane->endUndoAction();
  return static_cast<int>(matches.size());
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

void TFindDialog::Start(TTextPane* pane, const QString& text, bool fromStart) {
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
  if (!pane_->isReadOnly() && SelectionMatches(pane_, o)) {
    const TTextPane::Command command(pane_);
    pane_->replaceSelectedText(ReplaceEdit->text());
  }
  FindNext();
}

void TFindDialog::ReplaceAll() {
  const SearchOptions o = Options();
  if (o.Text.isEmpty() || !pane_) return;
  emit Searched(o);
  if (ReplaceAllInPane(pane_, o, ReplaceEdit->text()) == 0) emit NotFound(o.Text);
}
