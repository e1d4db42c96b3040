// The main window of GUILumbrik: the list of converted files, the C header
// and Pascal panes, the message pane, menus, tool bar and status line. A thin
// layer over lumbrik_engine (the conversion) and lumbrik_front (settings and
// the Open command's batch).
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LumbMemo.h"
#include "LumbOpen.h"
#include "LumbPars.h"
#include "LumbSettings.h"
#include "SearchDialogs.h"

class QAction;
class QActionGroup;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPrinter;
class QsciPrinter;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;

class TMainForm : public QMainWindow, private lumbrik::OpenView {
  Q_OBJECT

 public:
  // settingsFile: where the settings are kept; empty for the program's own
  // (its name with ".ini" in the user's configuration folder or beside the
  // program).
  explicit TMainForm(const QString& settingsFile = QString(), QWidget* parent = nullptr);
  ~TMainForm() override;

  // The window's dialogs and message boxes; tests replace them.
  std::function<QStringList(const QString& startFolder)> ChooseHeaders;  // none: cancelled
  std::function<QString()> ChooseSaveName;                               // empty: cancelled
  // The overwrite question, with the full name of the unit it is about.
  std::function<lumbrik::OverwriteAnswer(const QString& text, const QString& caption, const QString& unit)>
      AskOverwrite;
  std::function<void(const QString& message)> ShowError;    // an exception that left a command
  std::function<void(const QString& message)> ShowMessage;  // search text not found, nothing to print
  // "Save changes to NAME?": Yes, No or Cancel.
  std::function<QMessageBox::StandardButton(const QString& text)> AskSaveChanges;
  // The print and page set-up dialogs over the window's printer; false when
  // cancelled.
  std::function<bool(QPrinter* printer)> ChoosePrinter;
  std::function<bool(QPrinter* printer)> ChoosePageSetup;

  QString HelpFile;          // opened at its contents by Help
  QString SettingsReadFile;  // read while the window is made (empty: none)
  QString SettingsFile;      // written when it closes
  QString OpenDialogPath;    // the open dialog's start folder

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
  TLumbMemo* MemoC;
  QTabWidget* PageControl2;
  TLumbMemo* MemoPas;
  TLumbMemo* Memo1;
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
  // pane has the focus. Save (menu item and button) needs a file in the
  // Pascal pane.
  QAction* btnSave;
  QAction* btnSaveAs;
  QAction* mnuOverwrite;
  QAction* mnuImplicit;
  QAction* mnuExplicit;

  TFindDialog* FindDialog;
  TFindDialog* ReplaceDialog;

  // The memo that has the focus, or none.
  TLumbMemo* FocusedMemo() const;
  // The printer that Print Setup sets up and Print prints on.
  QsciPrinter* Printer();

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
  void showEvent(QShowEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createPanes();
  void readSettings();   // LoadSettings
  void writeSettings();  // SaveSettings
  // Brings the window with its frame into the screen's free area.
  void fitToScreen();
  void ListView1SelectItem();
  void MemoPasEnter();
  void MemoPasExit();
  // Runs a command; an exception that leaves it goes to ShowError.
  void RunCommand(const std::function<void()>& command);
  // Saves MemoPas to file, in the form of the pane's file or, when that can
  // no longer hold the text and the user agrees, in UTF-8; false when the
  // user does not, and nothing was written. Saved to the pane's own file,
  // the pane is unmodified.
  bool SavePascalPane(const std::string& file);
  // Prints memo into the file target, through the printer as set up.
  void PrintToFile(TLumbMemo* memo, const QString& target);
  // Asks about unsaved edits in the Pascal pane and saves them when asked
  // to; false when the command is to stop.
  bool MaybeSavePascal();
  // Save and Save As, and their buttons, as the Pascal pane's focus and
  // file allow.
  void UpdateSaveActions();
  // Selects the list item whose files the panes show (none: no selection).
  void SelectShownItem();
  // Selects that item again after the user kept the edits or the files of
  // the item chosen could not be loaded.
  void KeepShownItem();
  // Shows a wait cursor while Open converts and loads; lifted for the
  // overwrite question.
  void SetBusy(bool busy);

  // OpenView
  void ClearList() override;
  std::vector<std::string> ChooseFiles() override;
  void AddMessage(const std::string& line) override;
  void AddItem(const std::string& caption, const std::string& file) override;
  void LoadPanes(const std::string& header, const std::string& unit) override;

  lumbrik::LumbEngine engine_;
  bool pasFocused_ = false;
  bool loadingList_ = false;
  bool keepingShownItem_ = false;  // until the key or click that moved the list is done
  bool overwrite_ = true;          // the Overwrite item's check mark, as stored
  int shownRow_ = -1;              // the list item whose files the panes show
  bool busy_ = false;
  bool fitted_ = false;  // the stored bounds were fitted to the screen
  std::unique_ptr<QsciPrinter> printer_;
  SearchOptions lastSearch_;
};
