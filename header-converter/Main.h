// The main window of GUILumbrik: the list of converted files, the C header
// and Pascal panes, the message pane, menus, tool bar and status line. A thin
// layer over lumbrik_engine (the conversion) and lumbrik_front (settings and
// the Open command's batch).
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "LumbOpen.h"
#include "LumbPars.h"
#include "LumbSettings.h"
#include "SearchDialogs.h"

class QAction;
class QActionGroup;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;

class TMainForm : public QMainWindow, private lumbrik::OpenView {
  Q_OBJECT

 public:
  // settingsFile: where the settings are kept; empty for the program's own
  // (its name with ".ini", beside it or in the user's configuration folder).
  explicit TMainForm(const QString& settingsFile = QString(), QWidget* parent = nullptr);
  ~TMainForm() override;

  // The window's dialogs and message boxes; tests replace them.
  std::function<QStringList(const QString& startFolder)> ChooseHeaders;  // none: cancelled
  std::function<QString()> ChooseSaveName;                               // empty: cancelled
  std::function<lumbrik::OverwriteAnswer(const QString& text, const QString& caption)> AskOverwrite;
  std::function<void(const QString& message)> ShowError;    // an exception that left a command
  std::function<void(const QString& message)> ShowMessage;  // search text not found

  QString HelpFile;      // opened at its contents by Help
  QString SettingsFile;  // read while the window is made, written when it closes
  QString OpenDialogPath;  // the open dialog's start folder

  // The import style Open passes to the engine.
  bool ExplicitStyle() const;
  lumbrik::LumbEngine& Engine() { return engine_; }
  // The full name of the file that a list item stands for.
  static QString ItemFile(const QListWidgetItem* item);

  QToolBar* ToolBar1;
  QListWidget* ListView1;
  QSplitter* Splitter1;  // list | C header tab
  QSplitter* Splitter3;  // C header tab | Pascal tab
  QSplitter* Splitter2;  // above the message pane
  QTabWidget* PageControl1;
  QPlainTextEdit* MemoC;
  QTabWidget* PageControl2;
  QPlainTextEdit* MemoPas;
  QPlainTextEdit* Memo1;
  QStatusBar* StatusLine;

  QMenu* mnuFile;
  QMenu* mnuEdit;
  QMenu* mnuSearch;
  QMenu* mnuOptions;
  QMenu* mnuHelp;

  QAction* actOpen;
  QAction* actSave;
  QAction* actSaveAs;
  QAction* actPrint;
  QAction* actPrintSetup;
  QAction* actExit;
  QAction* EditUndo1;
  QAction* EditCut1;
  QAction* EditCopy1;
  QAction* EditPaste1;
  QAction* EditSelectAll1;
  QAction* SearchFind1;
  QAction* SearchFindFirst1;
  QAction* SearchFindNext1;
  QAction* SearchReplace1;
  QAction* actHelp;
  QAction* actAbout;
  // The tool buttons of Save and Save As: enabled only while the Pascal
  // pane has the focus (the menu items stay enabled).
  QAction* btnSave;
  QAction* btnSaveAs;
  QAction* mnuOverwrite;
  QAction* mnuImplicit;
  QAction* mnuExplicit;

  TFindDialog* FindDialog;
  TFindDialog* ReplaceDialog;

 public slots:
  void FileOpen();
  void FileSave();
  void FileSaveAs();
  void FilePrint();
  void FilePrintSetup();
  void FileExit();
  void EditUndo();
  void EditCut();
  void EditCopy();
  void EditPaste();
  void EditSelectAll();
  void SearchFind();
  void SearchFindFirst();
  void SearchFindNext();
  void SearchReplace();
  void HelpContents();
  void actAboutExecute();
  void mnuImplicitClick();
  void mnuExplicitClick();

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createPanes();
  void readSettings();   // LoadSettings
  void writeSettings();  // SaveSettings
  void ListView1SelectItem();
  void MemoPasEnter();
  void MemoPasExit();
  // Runs a command; an exception that leaves it goes to ShowError.
  void RunCommand(const std::function<void()>& command);
  // The pane that search and edit commands work on: the last focused one.
  QPlainTextEdit* FocusedMemo() const;
  // Saves MemoPas to file, CR LF line ends.
  void SavePascalPane(const QString& file);

  // OpenView
  void ClearList() override;
  std::vector<std::string> ChooseFiles() override;
  void AddMessage(const std::string& line) override;
  void AddItem(const std::string& caption, const std::string& file) override;
  void LoadPanes(const std::string& header, const std::string& unit) override;

  lumbrik::LumbEngine engine_;
  bool pasFocused_ = false;
  bool loadingList_ = false;
  bool overwrite_ = true;          // the Overwrite item's check mark, as stored
  bool pasIsLatin1_ = false;       // the Pascal pane's file was not UTF-8
  QPlainTextEdit* lastMemo_ = nullptr;
  SearchOptions lastSearch_;
};
