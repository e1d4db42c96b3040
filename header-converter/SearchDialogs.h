// Find and Replace on a text pane: the search itself and the two small
// modeless dialogs that drive it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include "TextPane.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct SearchOptions {
  QString Text;
  bool MatchCase = false;
  bool WholeWord = false;
  bool Down = true;  // towards the end of the text
};

// Selects the next occurrence in the pane after (or, searching up, before)
// its cursor, or from the start of the text when fromStart holds; false when
// there is none (the cursor stays).
bool FindInPane(QsciScintilla* pane, const SearchOptions& o, bool fromStart = false);

// Replaces every occurrence in the pane in one undo step; the number replaced.
int ReplaceAllInPane(TTextPane* pane, const SearchOptions& o, const QString& with);

// Find: "Find what", match case, whole word, up or down; Find Next searches
// the pane the dialog was opened for.
class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* parent, bool withReplace);

  // Opens (or brings forward) the dialog for pane; with fromStart the first
  // Find Next begins at the start of the text.
  void Start(TTextPane* pane, const QString& text, bool fromStart);
  SearchOptions Options() const;
  TTextPane* Pane() const { return pane_; }

  QLineEdit* FindEdit;
  QLineEdit* ReplaceEdit = nullptr;  // the Replace dialog only
  QCheckBox* MatchCase;
  QCheckBox* WholeWord;
  QRadioButton* Up;
  QRadioButton* Down;
  QPushButton* FindNextButton;
  QPushButton* ReplaceButton = nullptr;
  QPushButton* ReplaceAllButton = nullptr;

 signals:
  // What was searched for, after every Find Next (for the window's F3).
  void Searched(const SearchOptions& o);
  // The text was not found.
  void NotFound(const QString& text);

 public slots:
  void FindNext();
  void Replace();
  void ReplaceAll();

 private:
  QPointer<TTextPane> pane_;
  bool fromStart_ = false;
};
