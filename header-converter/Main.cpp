#include "Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <Qsci/qsciprinter.h>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "HelpViewer.h"
#include "ModalDialog.h"
#include "TextPane.h"
#include "filebytes.h"
#include "frmAbout.h"
#include "glyphs.h"

namespace {

constexpr int DesignedLeft = 101;
constexpr int DesignedTop = 186;
constexpr int DesignedWidth = 929;
constexpr int DesignedHeight = 569;

std::string Bytes(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString FromBytes(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

// Nothing but a wait cursor while it lives.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Why the printer left the document file `part` missing or cut short, as far
// as the system tells: the file cannot be made, its disk is full, or it
// reached the limit on the size of files this process writes. Empty when
// none of these holds.
std::string IncompleteReason(const QString& part) {
  const QFileInfo info(part);
  if (!info.exists()) {
    QFile probe(part);
    if (!probe.open(QIODevice::WriteOnly)) return Bytes(probe.errorString());
    probe.remove();
    return {};
  }
  struct statvfs disk {};
  if (statvfs(QFile::encodeName(info.absolutePath()).constData(), &disk) == 0 &&
      (::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) == 0)
    return std::generic_category().message(ENOSPC);
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(info.size()) >= limit.rlim_cur)
    return std::generic_category().message(EFBIG);
  return {};
}

std::runtime_error TooLargeToOpen(const std::string& file) {
  return std::runtime_error(lumbrik::CannotOpenMessage(file, lumbrik::TooLargeToOpen));
}

// The text of a pane's file made ready in the pane (TLumbMemo::Prepare).
// Throws std::runtime_error naming the file and saying why it cannot be
// opened: it cannot be read, it is no text, or it is too large to hold.
TLumbPaneDocument PreparedFile(TLumbMemo* pane, const std::string& file) {
  std::optional<TLumbPaneDocument> prepared;
  // The file's bytes are let go once they are decoded.
  if (!FitsInMemory([&] { prepared.emplace(pane->Prepare(PaneTextOf(lumbrik::ReadPaneFile(file), file), file)); }))
    throw TooLargeToOpen(file);
  return std::move(*prepared);
}

// Gives `to` the pages and the print options of `from`, for a PDF file.
void CopyPrintSettings(const QsciPrinter& from, QsciPrinter& to) {
  to.setOutputFormat(QPrinter::PdfFormat);
  to.setResolution(from.resolution());
  to.setPageLayout(from.pageLayout());
  to.setFullPage(from.fullPage());
  to.setPrintRange(static_cast<const QPrinter&>(from).printRange());
  to.setPageRanges(from.pageRanges());
  to.setPageOrder(from.pageOrder());
  to.setCopyCount(from.copyCount());
  to.setCollateCopies(from.collateCopies());
  to.setColorMode(from.colorMode());
  to.setDuplex(from.duplex());
  to.setFontEmbeddingEnabled(from.fontEmbeddingEnabled());
  to.setPdfVersion(from.pdfVersion());
  to.setDocName(from.docName());
  to.setCreator(from.creator());
  to.setMagnification(from.magnification());
  to.setWrapMode(from.wrapMode());
}

}  // namespace

TMainForm::TMainForm(const QString& settingsFile, QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("GUI Lumbrik Utility");
  move(DesignedLeft, DesignedTop);
  resize(DesignedWidth, DesignedHeight);

  ChooseHeaders = [this](const QString& startFolder) {
    QFileDialog dialog(this, tr("Open"), startFolder, "C Header Files (*.h);;Pascal File (*.pas)");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return ExecModal(dialog) == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
  };
  ChooseSaveName = [this] {
    QFileDialog dialog(this, tr("Save As"), OpenDialogPath, "Pascal conversion (*.pas)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("pas");
    return ExecModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  AskOverwrite = [this](const QString& text, const QString& caption, const QString& unit) {
    // In a batch of headers the question needs the unit's name to be clear.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    this);
    box.setInformativeText(unit);
    switch (box.exec()) {
      case QMessageBox::Yes: return lumbrik::OverwriteAnswer::Yes;
      case QMessageBox::No: return lumbrik::OverwriteAnswer::No;
      default: return lumbrik::OverwriteAnswer::Cancel;
    }
  };
  ShowError = [this](const QString& message) { QMessageBox::critical(this, QApplication::applicationName(), message); };
  ShowMessage = [this](const QString& message) {
    QMessageBox::information(this, QApplication::applicationName(), message);
  };
  AskSaveChanges = [this](const QString& text) {
    return QMessageBox::question(this, QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  };
  ChoosePrinter = [this](QPrinter* printer) {
    // Its output-file field completes names in a popup list, as the file
    // dialogs do.
    QPrintDialog dialog(printer, this);
    return ExecModal(dialog) == QDialog::Accepted;
  };
  ChoosePageSetup = [this](QPrinter* printer) {
    QPageSetupDialog dialog(printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  engine_.AskOverwrite = [this](std::string_view text, std::string_view caption) {
    // The question wants the ordinary cursor.
    const bool busy = busy_;
    SetBusy(false);
    const lumbrik::OverwriteAnswer answer = AskOverwrite(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())), FromBytes(engine_.UnitFile()));
    SetBusy(busy);
    return answer;
  };

  createActions();
  createMenus();
  createToolBar();
  createPanes();

  FindDialog = new TFindDialog(this, false);
  ReplaceDialog = new TFindDialog(this, true);
  for (TFindDialog* d : {FindDialog, ReplaceDialog}) {
    connect(d, &TFindDialog::Searched, this, [this](const SearchOptions& o) { lastSearch_ = o; });
    connect(d, &TFindDialog::NotFound, this,
            [this](const QString& text) { ShowMessage(tr("Search string '%1' not found").arg(text)); });
  }

  // FormCreate: the help file beside the program, hints to the status line
  // (Qt's status tips), the settings.
  HelpFile = QCoreApplication::applicationDirPath() + "/GUILumbrik.html";
  SettingsFile = SettingsReadFile = settingsFile;
  if (SettingsFile.isEmpty()) {
    const lumbrik::SettingsFiles files =
        lumbrik::SettingsFilesFor(Bytes(QCoreApplication::applicationFilePath()), lumbrik::UserConfigFolder());
    SettingsReadFile = FromBytes(files.Read);
    SettingsFile = FromBytes(files.Write);
  }
  readSettings();
  UpdateSaveActions();
}

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------------------
// Layout

void TMainForm::createActions() {
  // caption, shortcut, hint ("tool tip|status text", or one text for both)
  auto make = [this](QAction*& a, const char* name, const QString& caption, const QKeySequence& key,
                     const QString& hint, const QIcon& icon, void (TMainForm::*slot)()) {
    a = new QAction(icon, caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    const int bar = hint.indexOf('|');
    a->setToolTip(bar < 0 ? hint : hint.left(bar));
    a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    if (slot) connect(a, &QAction::triggered, this, slot);
  };
  make(actOpen, "actOpen", "&Open...", {}, "Open an existing file to convert", CommandIcon(Glyph::Open),
       &TMainForm::FileOpen);
  make(actSave, "actSave", "&Save", {}, "Save current file", CommandIcon(Glyph::Save), &TMainForm::FileSave);
  make(actSaveAs, "actSaveAs", "Save &As...", {}, "Save current file under a new name", CommandIcon(Glyph::SaveAs),
       &TMainForm::FileSaveAs);
  make(actPrint, "actPrint", "&Print", {}, "Print current file", CommandIcon(Glyph::Print), &TMainForm::FilePrint);
  make(actPrintSetup, "actPrintSetup", "P&rint Setup...", {}, "Change printer setup", CommandIcon(Glyph::PrintSetup),
       &TMainForm::FilePrintSetup);
  make(actExit, "actExit", "E&xit", {}, "Exit this application", CommandIcon(Glyph::Exit), &TMainForm::FileExit);
  make(EditUndo1, "EditUndo1", "&Undo", QKeySequence("Ctrl+Z"), "Undo|Reverts the last action",
       CommandIcon(Glyph::Undo), &TMainForm::EditUndo);
  make(EditCut1, "EditCut1", "Cu&t", QKeySequence("Ctrl+X"), "Cut|Cuts the selection and puts it on the Clipboard",
       CommandIcon(Glyph::Cut), &TMainForm::EditCut);
  make(EditCopy1, "EditCopy1", "&Copy", QKeySequence("Ctrl+C"),
       "Copy|Copies the selection and puts it on the Clipboard", CommandIcon(Glyph::Copy), &TMainForm::EditCopy);
  make(EditPaste1, "EditPaste1", "&Paste", QKeySequence("Ctrl+V"), "Paste|Inserts Clipboard contents",
       CommandIcon(Glyph::Paste), &TMainForm::EditPaste);
  make(EditSelectAll1, "EditSelectAll1", "Select &All", QKeySequence("Ctrl+A"),
       "Select All|Selects the entire document", QIcon::fromTheme("edit-select-all"), &TMainForm::EditSelectAll);
  make(SearchFind1, "SearchFind1", "&Find...", QKeySequence("Ctrl+F"), "Find|Finds the specified text",
       CommandIcon(Glyph::Find), &TMainForm::SearchFind);
  make(SearchFindFirst1, "SearchFindFirst1", "F&ind First", {},
       "Find First|Finds the first occurance of specified text", QIcon(), &TMainForm::SearchFindFirst);
  make(SearchFindNext1, "SearchFindNext1", "Find &Next", QKeySequence("F3"), "Find Next|Repeats the last find", QIcon(),
       &TMainForm::SearchFindNext);
  make(SearchReplace1, "SearchReplace1", "&Replace", {}, "Replace|Replaces specific text with different text",
       CommandIcon(Glyph::Replace), &TMainForm::SearchReplace);
  make(actHelp, "actHelp", "&Help", {}, "Display the help contents screen", CommandIcon(Glyph::Help),
       &TMainForm::HelpContents);
  make(actAbout, "actAbout", "&About...", {}, "Show program information", CommandIcon(Glyph::About),
       &TMainForm::actAboutExecute);
  make(btnSave, "btnSave", actSave->text(), {}, "Save current file", actSave->icon(), &TMainForm::FileSave);
  make(btnSaveAs, "btnSaveAs", actSaveAs->text(), {}, "Save current file under a new name", actSaveAs->icon(),
       &TMainForm::FileSaveAs);
  btnSave->setEnabled(false);
  btnSaveAs->setEnabled(false);

  // Options. The Overwrite item shows its stored state only: the engine asks
  // before replacing a unit in any case, so clicking it changes nothing.
  make(mnuOverwrite, "mnuOverwrite", "Overwrite PAS file", {}, {}, QIcon(), nullptr);
  mnuOverwrite->setCheckable(true);
  connect(mnuOverwrite, &QAction::triggered, this, [this] { mnuOverwrite->setChecked(overwrite_); });
  make(mnuImplicit, "mnuImplicit", "I&mplicit Import Unit", {}, {}, QIcon(), &TMainForm::mnuImplicitClick);
  make(mnuExplicit, "mnuExplicit", "E&xplicit Import Unit", {}, {}, QIcon(), &TMainForm::mnuExplicitClick);
  // One of the two, or neither until the user picks one (as the settings
  // may leave it); the explicit style is then in effect.
  auto* style = new QActionGroup(this);
  style->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (QAction* a : {mnuImplicit, mnuExplicit}) {
    a->setCheckable(true);
    style->addAction(a);
  }
}

void TMainForm::createMenus() {
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->addAction(actOpen);
  mnuFile->addAction(actSave);
  mnuFile->addAction(actSaveAs);
  mnuFile->addSeparator();
  mnuFile->addAction(actPrint);
  mnuFile->addAction(actPrintSetup);
  mnuFile->addSeparator();
  mnuFile->addAction(actExit);

  mnuEdit = menuBar()->addMenu("&Edit");
  mnuEdit->addAction(EditUndo1);
  mnuEdit->addSeparator();
  mnuEdit->addAction(EditCut1);
  mnuEdit->addAction(EditCopy1);
  mnuEdit->addAction(EditPaste1);
  mnuEdit->addSeparator();
  mnuEdit->addAction(EditSelectAll1);

  mnuSearch = menuBar()->addMenu("Search");
  mnuSearch->addAction(SearchFind1);
  mnuSearch->addAction(SearchFindFirst1);
  mnuSearch->addAction(SearchFindNext1);
  mnuSearch->addSeparator();
  mnuSearch->addAction(SearchReplace1);

  mnuOptions = menuBar()->addMenu("Options");
  mnuOptions->setObjectName("mnuOptions");
  mnuOptions->addAction(mnuOverwrite);
  mnuOptions->addSeparator();
  mnuOptions->addAction(mnuImplicit);
  mnuOptions->addAction(mnuExplicit);

  mnuHelp = menuBar()->addMenu("&Help");
  mnuHelp->addAction(actHelp);
  mnuHelp->addSeparator();
  mnuHelp->addAction(actAbout);
}

void TMainForm::createToolBar() {
  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  for (QAction* a : {actOpen, btnSave, btnSaveAs, static_cast<QAction*>(nullptr), actPrint, actPrintSetup,
                     static_cast<QAction*>(nullptr), actExit, static_cast<QAction*>(nullptr), EditCut1, EditCopy1,
                     EditPaste1, EditUndo1, static_cast<QAction*>(nullptr), SearchFind1, SearchReplace1,
                     static_cast<QAction*>(nullptr), actHelp, actAbout}) {
    if (a)
      ToolBar1->addAction(a);
    else
      ToolBar1->addSeparator();
  }
}

void TMainForm::createPanes() {
  QFont courier("Courier New");
  courier.setStyleHint(QFont::TypeWriter);
  auto memo = [&courier](const char* name) {
    auto* m = new TLumbMemo;
    m->setObjectName(name);
    m->setFont(courier);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
  };

  ListView1 = new QListWidget;
  ListView1->setObjectName("ListView1");
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(ListView1, &QListWidget::itemSelectionChanged, this, &TMainForm::ListView1SelectItem);

  MemoC = memo("MemoC");
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  PageControl1->addTab(MemoC, "C Header");

  MemoPas = memo("MemoPas");
  MemoPas->installEventFilter(this);
  PageControl2 = new QTabWidget;
  PageControl2->setObjectName("PageControl2");
  PageControl2->addTab(MemoPas, "Pascal conversion");

  Memo1 = new TLumbMemo;
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);

  // A tab bar of one tab has nothing for the keyboard: the focus goes from
  // the list to the panes and the message pane directly.
  for (QTabWidget* tabs : {PageControl1, PageControl2}) tabs->tabBar()->setFocusPolicy(Qt::NoFocus);

  Splitter3 = new QSplitter(Qt::Horizontal);
  Splitter3->setObjectName("Splitter3");
  Splitter3->addWidget(PageControl1);
  Splitter3->addWidget(PageControl2);
  Splitter3->setSizes({320, DesignedWidth - 153 - 320});

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(ListView1);
  Splitter1->addWidget(Splitter3);
  Splitter1->setSizes({153, DesignedWidth - 153});

  Splitter2 = new QSplitter(Qt::Vertical);
  Splitter2->setObjectName("Splitter2");
  Splitter2->addWidget(Splitter1);
  Splitter2->addWidget(Memo1);
  Splitter2->setSizes({DesignedHeight - 56, 56});
  setCentralWidget(Splitter2);

  StatusLine = new QStatusBar;
  StatusLine->setObjectName("StatusLine");
  setStatusBar(StatusLine);
}

// ---------------------------------------------------------------------------
// Settings

void TMainForm::readSettings() {
  lumbrik::Settings s;
  try {
    s = lumbrik::LoadSettings(Bytes(SettingsReadFile), Bytes(QCoreApplication::applicationDirPath() + "/"));
  } catch (const std::exception& e) {
    s.OpenDialogPath = Bytes(QCoreApplication::applicationDirPath() + "/");
    ShowError(QString::fromStdString(e.what()));
  }
  OpenDialogPath = FromBytes(s.OpenDialogPath);
  // Checking Implicit unchecks Explicit; unchecked, both stay unchecked.
  if (s.Implicit) {
    mnuImplicit->setChecked(true);
  } else {
    mnuImplicit->setChecked(false);
    mnuExplicit->setChecked(false);
  }
  overwrite_ = s.Overwrite;
  mnuOverwrite->setChecked(overwrite_);

  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize size = screen->size();
  if (lumbrik::BoundsUsable(s.Bounds, size.width(), size.height())) {
    // Stored bounds never make a window larger than the screen or put its
    // title bar and menu out of reach.
    const QRect free = screen->availableGeometry();
    const lumbrik::WindowBounds b = lumbrik::FitBounds(s.Bounds, {free.x(), free.y(), free.width(), free.height()});
    move(b.Left, b.Top);
    resize(b.Width, b.Height);
    fitted_ = true;
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The frame's size is known once the window manager has framed the
  // window; then the whole frame must fit too.
  if (fitted_) {
    fitted_ = false;
    QTimer::singleShot(200, this, &TMainForm::fitToScreen);
  }
}

void TMainForm::fitToScreen() {
  QScreen* screen = this->screen();
  if (!screen || windowState() != Qt::WindowNoState) return;
  const QRect free = screen->availableGeometry();
  const QRect frame = frameGeometry();
  const QSize extra = frame.size() - size();  // title bar and borders
  const lumbrik::WindowBounds b = lumbrik::FitBounds({frame.x(), frame.y(), frame.width(), frame.height()},
                                                     {free.x(), free.y(), free.width(), free.height()});
  if (b.Width != frame.width() || b.Height != frame.height())
    resize(b.Width - extra.width(), b.Height - extra.height());
  if (b.Left != frame.x() || b.Top != frame.y()) move(b.Left, b.Top);
}

void TMainForm::writeSettings() {
  lumbrik::Settings s;
  s.Bounds = {x(), y(), width(), height()};
  s.OpenDialogPath = Bytes(OpenDialogPath);
  s.Implicit = mnuImplicit->isChecked();
  s.Overwrite = mnuOverwrite->isChecked();
  // Only the bounds of a window the user has seen in its normal state.
  const bool normal =
      isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  lumbrik::SaveSettings(Bytes(SettingsFile), s, normal, Bytes(SettingsReadFile));
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!MaybeSavePascal()) {
    event->ignore();
    return;
  }
  RunCommand([this] { writeSettings(); });
  CloseHelp();
  event->accept();
}

// ---------------------------------------------------------------------------
// Commands

void TMainForm::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

bool TMainForm::ExplicitStyle() const { return !mnuImplicit->isChecked(); }

void TMainForm::mnuImplicitClick() { mnuImplicit->setChecked(true); }

void TMainForm::mnuExplicitClick() { mnuExplicit->setChecked(true); }

void TMainForm::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TMainForm::FileOpen() {
  if (!MaybeSavePascal()) return;
  RunCommand([this] {
    loadingList_ = true;
    struct Done {
      TMainForm* form;
      ~Done() {
        form->loadingList_ = false;
        form->SetBusy(false);
      }
    } done{this};
    shownRow_ = -1;
    lumbrik::FileOpen(*this, engine_, ExplicitStyle());
    // The panes show the first file: so does the list.
    if (ListView1->count() > 0) shownRow_ = 0;
  });
  SelectShownItem();
  UpdateSaveActions();
}

QString TMainForm::ItemFile(const QListWidgetItem* item) { return item->data(Qt::UserRole).toString(); }

void TMainForm::ClearList() {
  loadingList_ = true;
  ListView1->clear();
}

std::vector<std::string> TMainForm::ChooseFiles() {
  std::vector<std::string> files;
  for (const QString& f : ChooseHeaders(OpenDialogPath)) files.push_back(Bytes(f));
  if (!files.empty()) {
    SetBusy(true);
    // The window is painted again without the dialog before the work starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  return files;
}

void TMainForm::AddMessage(const std::string& line) { Memo1->AddLine(FromBytes(line)); }

void TMainForm::AddItem(const std::string& caption, const std::string& file) {
  auto* item = new QListWidgetItem(FromBytes(caption), ListView1);
  item->setData(Qt::UserRole, FromBytes(file));
  item->setToolTip(FromBytes(file));
}

void TMainForm::LoadPanes(const std::string& header, const std::string& unit) {
  // Both texts are made ready before either pane changes, and the header's
  // pane goes back when the unit's cannot take its text: the panes always
  // show one header and its unit, and a load that fails leaves both as they
  // were.
  TLumbPaneDocument c = PreparedFile(MemoC, header);
  TLumbPaneDocument pas = PreparedFile(MemoPas, unit);
  std::optional<TLumbPaneDocument> shownC;
  if (!FitsInMemory([&] { shownC.emplace(MemoC->Show(std::move(c))); })) throw TooLargeToOpen(header);
  if (!FitsInMemory([&] { MemoPas->Show(std::move(pas)); })) {
    FitsInMemory([&] { MemoC->Show(std::move(*shownC)); });
    throw TooLargeToOpen(unit);
  }
}

void TMainForm::SelectShownItem() {
  loadingList_ = true;
  if (shownRow_ >= 0 && shownRow_ < ListView1->count())
    ListView1->setCurrentRow(shownRow_);
  else
    ListView1->clearSelection();
  loadingList_ = false;
}

void TMainForm::ListView1SelectItem() {
  if (loadingList_ || keepingShownItem_) return;
  const QList<QListWidgetItem*> selected = ListView1->selectedItems();
  if (selected.isEmpty()) return;
  const int row = ListView1->row(selected.front());
  if (row == shownRow_) return;
  // The selection follows the panes: it goes back when the user keeps the
  // edits or the files cannot be loaded.
  if (!MaybeSavePascal()) {
    KeepShownItem();
    return;
  }
  const std::string file = Bytes(ItemFile(selected.front()));
  bool loaded = false;
  RunCommand([this, &file, row, &loaded] {
    WaitCursor wait;
    LoadPanes(file, lumbrik::UnitFileFor(file));
    shownRow_ = row;
    loaded = true;
  });
  if (loaded)
    SelectShownItem();
  else
    KeepShownItem();
  UpdateSaveActions();
}

void TMainForm::KeepShownItem() {
  SelectShownItem();
  // The list moves its selection in more than one step for one key or
  // click, and the steps after this one would select the item again and
  // ask again. They are no new choice of the user's: they are ignored, and
  // the shown item is selected once more when the key or click is done.
  if (keepingShownItem_) return;
  keepingShownItem_ = true;
  QTimer::singleShot(0, this, [this] {
    keepingShownItem_ = false;
    SelectShownItem();
  });
}

bool TMainForm::SavePascalPane(const std::string& file) {
  const std::string text = MemoPas->Utf8Text();
  const std::optional<FileForm> form =
      FormToSave(this, QApplication::applicationName(), text, MemoPas->Form(), FromBytes(file));
  if (!form) return false;
  lumbrik::WriteFileReplacing(file, PaneFileBytes(text, *form, file));
  // The pane's own file now has that form: a later Save asks no more.
  if (file == MemoPas->FileName()) MemoPas->Saved(*form);
  return true;
}

bool TMainForm::MaybeSavePascal() {
  if (!MemoPas->isModified()) return true;
  const std::string& file = MemoPas->FileName();
  const QString name = file.empty() ? tr("the Pascal conversion") : FromBytes(lumbrik::BareName(file));
  switch (AskSaveChanges(tr("Save changes to %1?").arg(name))) {
    case QMessageBox::Yes: break;
    case QMessageBox::No: return true;
    default: return false;
  }
  std::string target = file;
  if (target.empty()) {
    QString chosen = ChooseSaveName();
    if (chosen.isEmpty()) return false;
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += ".pas";
    target = Bytes(chosen);
  }
  try {
    // Not written: the edits are kept and the command stops.
    if (!SavePascalPane(target)) return false;
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
  MemoPas->MarkSaved();
  return true;
}

void TMainForm::UpdateSaveActions() {
  const bool hasFile = !MemoPas->FileName().empty();
  actSave->setEnabled(hasFile);
  btnSave->setEnabled(hasFile && pasFocused_);
  btnSaveAs->setEnabled(pasFocused_);
}

void TMainForm::FileSave() {
  if (!pasFocused_) return;
  // The file the pane's text was loaded from, whatever the list shows.
  const std::string file = MemoPas->FileName();
  if (file.empty()) return;  // Save is disabled then
  RunCommand([this, &file] { SavePascalPane(file); });
}

void TMainForm::FileSaveAs() {
  if (!pasFocused_) return;
  QString name = ChooseSaveName();
  if (name.isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += ".pas";
  RunCommand([this, &name] { SavePascalPane(Bytes(name)); });
}

QsciPrinter* TMainForm::Printer() {
  if (!printer_) printer_ = std::make_unique<QsciPrinter>();
  return printer_.get();
}

void TMainForm::FilePrint() {
  TLumbMemo* memo = FocusedMemo();
  if (!memo) {
    ShowMessage(tr("Click into the pane to print first."));
    return;
  }
  RunCommand([this, memo] {
    QsciPrinter* printer = Printer();
    printer->setDocName(windowTitle());
    if (!ChoosePrinter(printer)) return;
    WaitCursor wait;
    if (!printer->outputFileName().isEmpty()) {
      PrintToFile(memo, printer->outputFileName());
      return;
    }
    if (!printer->printRange(memo))
      throw std::runtime_error("The text could not be printed on " + Bytes(printer->printerName()) + ".");
  });
}

void TMainForm::PrintToFile(TLumbMemo* memo, const QString& target) {
  // The printer writes into a file of its own; the target is replaced only
  // by a complete document, as Save replaces a unit, so a failure part-way
  // neither empties an old file nor leaves a broken one. That file sits in a
  // hidden folder beside the target, where the document is to go anyway: the
  // system's temporary folder may be small or full when the target's disk is
  // not. It serves only when the target's folder takes no new file.
  const std::string name = Bytes(target);
  const std::string failed = "The text could not be printed into " + name + ".";
  QString place = QFileInfo(target).absolutePath();
  auto folder = std::make_unique<QTemporaryDir>(place + "/.GUILumbrik-print-XXXXXX");
  if (!folder->isValid()) {
    const std::string whyNotBeside = Bytes(folder->errorString());
    const QString beside = place;
    place = QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(place + "/GUILumbrik-print-XXXXXX");
    if (!folder->isValid())
      throw std::runtime_error(failed + " No temporary folder could be made in " + Bytes(beside) + " (" + whyNotBeside +
                               ") or in " + Bytes(place) + " (" + Bytes(folder->errorString()) + ").");
  }
  const QString part = folder->filePath("print.pdf");
  // A printer whose document failed to be written ignores every later
  // document, so each one gets a printer of its own, set up as the user's.
  QsciPrinter job;
  CopyPrintSettings(*Printer(), job);
  job.setOutputFileName(part);
  const bool printed = job.printRange(memo);
  std::string bytes;
  try {
    if (printed) bytes = ReadFileBytes(Bytes(part));
  } catch (const FileReadError&) {
    bytes.clear();
  }
  // A document whose writing failed on the way (a full disk) lacks its end.
  const std::size_t end = bytes.rfind("%%EOF");
  if (!printed || end == std::string::npos || bytes.find_first_not_of("\r\n", end + 5) != std::string::npos) {
    const std::string reason = IncompleteReason(part);
    throw std::runtime_error(failed + " The temporary document in " + Bytes(place) + " could not be completed" +
                             (reason.empty() ? "." : ": " + reason + "."));
  }
  // Its room is free again before the target is written.
  folder.reset();
  try {
    WriteFileAtomic(name, bytes);
  } catch (const FileWriteError& e) {
    throw std::runtime_error(failed + " " + e.what());
  }
}

void TMainForm::FilePrintSetup() { ChoosePageSetup(Printer()); }

void TMainForm::FileExit() { close(); }

TLumbMemo* TMainForm::FocusedMemo() const {
  // The window's focus child stays while a menu is open.
  QWidget* focus = focusWidget();
  for (TLumbMemo* m : {MemoC, MemoPas, Memo1})
    if (focus && (focus == m || m->isAncestorOf(focus))) return m;
  return nullptr;
}

void TMainForm::EditUndo() {
  if (TLumbMemo* m = FocusedMemo()) m->undo();
}
void TMainForm::EditCut() {
  if (TLumbMemo* m = FocusedMemo()) m->cut();
}
void TMainForm::EditCopy() {
  if (TLumbMemo* m = FocusedMemo()) m->copy();
}
void TMainForm::EditPaste() {
  if (TLumbMemo* m = FocusedMemo()) m->paste();
}
void TMainForm::EditSelectAll() {
  if (TLumbMemo* m = FocusedMemo()) m->selectAll();
}

void TMainForm::SearchFind() {
  if (TLumbMemo* m = FocusedMemo()) FindDialog->Start(m, m->selectedText(), false);
}

void TMainForm::SearchFindFirst() {
  if (TLumbMemo* m = FocusedMemo()) FindDialog->Start(m, m->selectedText(), true);
}

void TMainForm::SearchFindNext() {
  TLumbMemo* m = FocusedMemo();
  if (!m) return;
  if (lastSearch_.Text.isEmpty()) {
    SearchFind();
    return;
  }
  if (!FindInPane(m, lastSearch_)) ShowMessage(tr("Search string '%1' not found").arg(lastSearch_.Text));
}

void TMainForm::SearchReplace() {
  if (TLumbMemo* m = FocusedMemo()) ReplaceDialog->Start(m, m->selectedText(), false);
}

void TMainForm::HelpContents() { ShowHelp(this, HelpFile, QString()); }

void TMainForm::actAboutExecute() {
  TfrmAbout1 about(nullptr);
  about.exec();
}

// ---------------------------------------------------------------------------
// The Pascal pane's focus

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MemoPas) {
    if (event->type() == QEvent::FocusIn) {
      MemoPasEnter();
    } else if (event->type() == QEvent::FocusOut) {
      // A menu or another window taking the keyboard for a while does not
      // leave the pane; only focus going to another control does.
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) MemoPasExit();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::MemoPasEnter() {
  pasFocused_ = true;
  UpdateSaveActions();
}

void TMainForm::MemoPasExit() {
  pasFocused_ = false;
  UpdateSaveActions();
}
