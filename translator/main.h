// The main window of the workbench: the C pane above, the Pascal pane below,
// each with its toolbar, the menu bar and the status pane.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "syntaxmemo.h"
#include "translate.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

// The help file, set at start-up to the location fixed when the program was
// built; Help opens it at its topic "Welcome".
extern QString HelpFile;

// The file dialogs' filter.
extern const QStringList KestromFileFilters;

class TMainForm : public QMainWindow, public TranslateView {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);

  // The marker that colours a C line red after an error.
  static constexpr int ErrorMarker = 1;
  bool Translating() const { return translating_; }
  // Running the event loop costs far more than a reduction, so during a
  // parse it runs once the last run lies this many milliseconds back (and
  // the clock is read at every 16th reduction only).
  void SetMessageInterval(int ms) { messageInterval_ = ms; }

  // TranslateView
  std::string CText() override;
  int CLineCount() override;
  void SetProgress(int percent) override;
  void ProcessMessages() override;
  std::vector<UserTypeRow> UserTypeRows() override;
  bool PieceOfCode() override;
  void ResetCLineColours() override;
  void SetStatus(const std::string& text) override;
  void ShowProgress() override;
  void CloseProgress() override;
  void SetPascalText(const std::string& text) override;
  void MarkError(int line, int column) override;

  QSplitter* RzSplitter1;
  QToolBar* RzToolbar1;
  QToolBar* RzToolbar2;
  TSyntaxMemo* Cmemo;
  TSyntaxMemo* PascalMemo;
  QLabel* Status;

  // One open and one save dialog for the whole run, so the folder and the
  // filter carry over between commands.
  QFileDialog* OpenDialog;
  QFileDialog* SaveDialog;
  // Runs a file dialog and gives the chosen file, or an empty name when it
  // was cancelled; tests replace it with a script.
  std::function<QString(QFileDialog*)> RunFileDialog;
  // Asks "Save changes to NAME?" with Yes, No and Cancel; tests replace it.
  std::function<QMessageBox::StandardButton(const QString& text)> AskSaveChanges;

  // Menu items and toolbar buttons, named after the window's components.
  QAction* Cfile1;       // File > Open... > C file...
  QAction* Pascalfile1;  // File > Open... > Pascal file...
  QAction* C1;           // File > Save... > C file...
  QAction* Pascalfile2;  // File > Save... > Pascal file...
  QAction* Exit1;
  QAction* Translate1;
  QAction* Indent1;
  QAction* ConvertUNIXtoDOS1;
  QAction* Fullunit1;
  QAction* Pieceofcpde1;
  QAction* Userdefinedtypes1;
  QAction* Ceditoroptions1;
  QAction* PascalEditorOptions1;
  QAction* Help2;
  QAction* About1;
  QAction* RzToolbarButton1;   // Open C file
  QAction* RzToolbarButton2;   // Save C file
  QAction* RzToolbarButton3;   // Cut (C)
  QAction* RzToolbarButton4;   // Copy (C)
  QAction* RzToolbarButton5;   // Paste (C)
  QAction* RzToolbarButton15;  // Comment line
  QAction* RzToolbarButton13;  // Erase (C)
  QAction* RzToolbarButton6;   // Translate
  QAction* RzToolbarButton7;   // Open Pascal file (hidden)
  QAction* RzToolbarButton8;   // Save Pascal file (hidden)
  QAction* RzToolbarButton9;   // Cut (Pascal)
  QAction* RzToolbarButton10;  // Copy (Pascal)
  QAction* RzToolbarButton11;  // Paste (Pascal)
  QAction* RzToolbarButton14;  // Erase (Pascal)
  QAction* RzToolbarButton12;  // Ident

 public slots:
  void Cfile1Click();       // open a C file
  void Pascalfile1Click();  // open a Pascal file
  void C1Click();           // save the C pane
  void Pascalfile2Click();  // save the Pascal pane
  void Exit1Click();
  void TranslateProc();
  void Indent1Click();
  void ConvertUNIXtoDOS1Click();
  void Fullunit1Click();
  void Userdefinedtypes1Click();
  void Ceditoroptions1Click();
  void PascalEditorOptions1Click();
  void Help2Click();
  void About1Click();
  void RzToolbarButton3Click();   // Cut (C)
  void RzToolbarButton4Click();   // Copy (C)
  void RzToolbarButton5Click();   // Paste (C)
  void RzToolbarButton15Click();  // Comment line
  void RzToolbarButton13Click();  // Erase (C)
  void RzToolbarButton9Click();   // Cut (Pascal)
  void RzToolbarButton10Click();  // Copy (Pascal)
  void RzToolbarButton11Click();  // Paste (Pascal)
  void RzToolbarButton14Click();  // Erase (Pascal)

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createPanes();
  void createStatusBar();
  void createDialogs();
  void setTranslating(bool on);
  // The file chosen in a dialog, which then keeps its folder; empty when
  // cancelled.
  QString chooseFile(QFileDialog* dialog);
  void loadFile(TSyntaxMemo* memo, const QString& fileName);
  // Saves a pane to a file; false when the user chose not to.
  bool saveFile(TSyntaxMemo* memo, const QString& fileName);
  // Whether the C pane's edits may go: unmodified, or saved or let go on
  // the user's word.
  bool maybeSaveC();
  void dropFile(TSyntaxMemo* memo, const QString& fileName);

  bool translating_ = false;
  bool closeRequested_ = false;
  int messageInterval_ = 10;
  QElapsedTimer messageClock_;
  unsigned messageCalls_ = 0;
  // The C pane is read-only during a parse, so its line count is taken once.
  int translatingLineCount_ = 0;
};

extern TMainForm* MainForm;
