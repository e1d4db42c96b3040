#include "main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "HelpViewer.h"
#include "ModalDialog.h"
#include "about.h"
#include "commentline.h"
#include "editoptions.h"
#include "errorbox.h"
#include "filebytes.h"
#include "glyphs.h"
#include "indent.h"
#include "progress.h"
#include "syntaxmemo.h"
#include "textlines.h"
#include "types.h"
#include "unixtodos.h"

TMainForm* MainForm = nullptr;

QString HelpFile;

const QStringList KestromFileFilters = {"C files (*.c)", "C++ files (*.cpp)", "Pascal files (*.pas)",
                                        "Text files (*.txt)", "All files  (*)"};

namespace {

QFont EditorFont() {
  // 13-pixel characters at the usual 96 dots an inch; the editor component
  // takes its sizes in points.
  QFont f("Courier New");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(10);
  return f;
}

// Settings both panes share; the differences are passed in.
void SetUpEditor(TSyntaxMemo* memo, QsciLexer* lexer, int leftMargin, const QColor& gutter, const QColor& selection) {
  memo->setLexer(lexer);
  memo->setIndentationWidth(1);
  memo->setIndentationsUseTabs(true);
  memo->SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0, static_cast<long>(leftMargin));
  memo->setWrapVisualFlags(QsciScintilla::WrapFlagByText);
  memo->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  EditorSettings s;
  s.font = EditorFont();
  s.background = lexer->defaultPaper();
  s.selection = selection;
  s.gutter = gutter;
  memo->ApplySettings(s);
}

// A half of the splitter: the title panel, the toolbar panel and the pane.
QWidget* MakeHalf(const QString& title, QToolBar* toolbar, QWidget* memo) {
  auto* half = new QWidget;
  auto* layout = new QVBoxLayout(half);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* label = new QLabel(title);
  label->setObjectName(title == "Source" ? "SourceLabel" : "PascalLabel");
  label->setFixedHeight(17);
  layout->addWidget(label);
  toolbar->setFixedHeight(41);
  toolbar->setIconSize(QSize(16, 16));
  layout->addWidget(toolbar);
  layout->addWidget(memo, 1);
  return half;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle("Kestrom workshop");
  ProgramDir = QCoreApplication::applicationDirPath().toStdString() + "/";
  resize(522, 420);
  createActions();
  createMenus();
  createPanes();
  createStatusBar();
  createDialogs();
}

void TMainForm::createActions() {
  auto make = [this](QAction*& slot, const char* name, const QString& text, const QString& hint,
                     std::optional<Glyph> glyph = std::nullopt) {
    slot = new QAction(text, this);
    slot->setObjectName(name);
    slot->setToolTip(hint.isEmpty() ? text : hint);
    if (glyph) slot->setIcon(CommandIcon(*glyph));
  };
  // Menu items.
  make(Cfile1, "Cfile1", "C file...", "");
  make(Pascalfile1, "Pascalfile1", "Pascal file...", "");
  make(C1, "C1", "C file...", "");
  make(Pascalfile2, "Pascalfile2", "Pascal file...", "");
  make(Exit1, "Exit1", "Exit", "");
  make(Translate1, "Translate1", "Translate", "");
  make(Indent1, "Indent1", "Indent", "");
  make(ConvertUNIXtoDOS1, "ConvertUNIXtoDOS1", "Convert UNIX to DOS", "");
  make(Fullunit1, "Fullunit1", "Full unit", "");
  make(Pieceofcpde1, "Pieceofcpde1", "Piece of code", "");
  make(Userdefinedtypes1, "Userdefinedtypes1", "User defined types...", "");
  make(Ceditoroptions1, "Ceditoroptions1", "C editor options...", "");
  make(PascalEditorOptions1, "PascalEditorOptions1", "Pascal Editor Options...", "");
  make(Help2, "Help2", "Help", "");
  make(About1, "About1", "About", "");
  Fullunit1->setCheckable(true);
  Fullunit1->setChecked(true);
  Pieceofcpde1->setCheckable(true);
  Pieceofcpde1->setChecked(false);
  // Saving the Pascal pane is present but not offered.
  Pascalfile2->setEnabled(false);

  // Toolbar buttons, with their hints.
  make(RzToolbarButton1, "RzToolbarButton1", "Open C file", "Open C file", Glyph::Open);
  make(RzToolbarButton2, "RzToolbarButton2", "Save C file", "Save C file", Glyph::Save);
  make(RzToolbarButton3, "RzToolbarButton3", "Cut", "Cut", Glyph::Cut);
  make(RzToolbarButton4, "RzToolbarButton4", "Copy", "Copy", Glyph::Copy);
  make(RzToolbarButton5, "RzToolbarButton5", "Paste", "Paste", Glyph::Paste);
  make(RzToolbarButton15, "RzToolbarButton15", "Comment line", "Comment line", Glyph::Comment);
  make(RzToolbarButton13, "RzToolbarButton13", "Erase", "Erase", Glyph::Erase);
  make(RzToolbarButton6, "RzToolbarButton6", "Translate", "Translate", Glyph::Translate);
  make(RzToolbarButton7, "RzToolbarButton7", "Open Pascal file", "Open Pascal file", Glyph::Open);
  make(RzToolbarButton8, "RzToolbarButton8", "Save Pascal file", "Save Pascal file", Glyph::Save);
  make(RzToolbarButton9, "RzToolbarButton9", "Cut", "Cut", Glyph::Cut);
  make(RzToolbarButton10, "RzToolbarButton10", "Copy", "Copy", Glyph::Copy);
  make(RzToolbarButton11, "RzToolbarButton11", "Paste", "Paste", Glyph::Paste);
  make(RzToolbarButton14, "RzToolbarButton14", "Erase", "Erase", Glyph::Erase);
  make(RzToolbarButton12, "RzToolbarButton12", "Ident", "Ident", Glyph::Indent);
  RzToolbarButton7->setVisible(false);
  RzToolbarButton8->setVisible(false);
  RzToolbarButton8->setEnabled(false);

  const std::pair<QAction*, void (TMainForm::*)()> bindings[] = {
      {Cfile1, &TMainForm::Cfile1Click},
      {RzToolbarButton1, &TMainForm::Cfile1Click},
      {Pascalfile1, &TMainForm::Pascalfile1Click},
      {RzToolbarButton7, &TMainForm::Pascalfile1Click},
      {C1, &TMainForm::C1Click},
      {RzToolbarButton2, &TMainForm::C1Click},
      {Pascalfile2, &TMainForm::Pascalfile2Click},
      {RzToolbarButton8, &TMainForm::Pascalfile2Click},
      {Exit1, &TMainForm::Exit1Click},
      {Translate1, &TMainForm::TranslateProc},
      {RzToolbarButton6, &TMainForm::TranslateProc},
      {Indent1, &TMainForm::Indent1Click},
      {RzToolbarButton12, &TMainForm::Indent1Click},
      {ConvertUNIXtoDOS1, &TMainForm::ConvertUNIXtoDOS1Click},
      {Fullunit1, &TMainForm::Fullunit1Click},
      {Pieceofcpde1, &TMainForm::Fullunit1Click},
      {Userdefinedtypes1, &TMainForm::Userdefinedtypes1Click},
      {Ceditoroptions1, &TMainForm::Ceditoroptions1Click},
      {PascalEditorOptions1, &TMainForm::PascalEditorOptions1Click},
      {Help2, &TMainForm::Help2Click},
      {About1, &TMainForm::About1Click},
      {RzToolbarButton3, &TMainForm::RzToolbarButton3Click},
      {RzToolbarButton4, &TMainForm::RzToolbarButton4Click},
      {RzToolbarButton5, &TMainForm::RzToolbarButton5Click},
      {RzToolbarButton15, &TMainForm::RzToolbarButton15Click},
      {RzToolbarButton13, &TMainForm::RzToolbarButton13Click},
      {RzToolbarButton9, &TMainForm::RzToolbarButton9Click},
      {RzToolbarButton10, &TMainForm::RzToolbarButton10Click},
      {RzToolbarButton11, &TMainForm::RzToolbarButton11Click},
      {RzToolbarButton14, &TMainForm::RzToolbarButton14Click},
  };
  for (const auto& [action, slot] : bindings) connect(action, &QAction::triggered, this, slot);
}

void TMainForm::createMenus() {
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("File1");
  QMenu* open = file->addMenu("Open...");
  open->setObjectName("Open1");
  open->addAction(Cfile1);
  open->addAction(Pascalfile1);
  QMenu* save = file->addMenu("Save...");
  save->setObjectName("Save1");
  save->addAction(C1);
  save->addAction(Pascalfile2);
  file->addSeparator();
  file->addAction(Exit1);

  QMenu* tools = menuBar()->addMenu("Tools");
  tools->setObjectName("Tools1");
  tools->addAction(Translate1);
  tools->addAction(Indent1);
  tools->addAction(ConvertUNIXtoDOS1);

  QMenu* options = menuBar()->addMenu("Options");
  options->setObjectName("Options1");
  QMenu* cSettings = options->addMenu("C settings");
  cSettings->setObjectName("Csettings1");
  cSettings->addAction(Fullunit1);
  cSettings->addAction(Pieceofcpde1);
  options->addAction(Userdefinedtypes1);
  options->addSeparator();
  options->addAction(Ceditoroptions1);
  options->addAction(PascalEditorOptions1);

  QMenu* help = menuBar()->addMenu("Help");
  help->setObjectName("Help1");
  help->addAction(Help2);
  help->addSeparator();
  help->addAction(About1);
}

void TMainForm::createPanes() {
  RzToolbar1 = new QToolBar("RzToolbar1");
  RzToolbar1->setObjectName("RzToolbar1");
  for (QAction* a : {RzToolbarButton1, RzToolbarButton2}) RzToolbar1->addAction(a);
  RzToolbar1->addSeparator();
  for (QAction* a : {RzToolbarButton3, RzToolbarButton4, RzToolbarButton5, RzToolbarButton15, RzToolbarButton13})
    RzToolbar1->addAction(a);
  RzToolbar1->addSeparator();
  RzToolbar1->addAction(RzToolbarButton6);

  RzToolbar2 = new QToolBar("RzToolbar2");
  RzToolbar2->setObjectName("RzToolbar2");
  RzToolbar2->addAction(RzToolbarButton7);
  RzToolbar2->addAction(RzToolbarButton8);
  RzToolbar2->addSeparator()->setVisible(false);
  for (QAction* a : {RzToolbarButton9, RzToolbarButton10, RzToolbarButton11, RzToolbarButton14})
    RzToolbar2->addAction(a);
  RzToolbar2->addSeparator();
  RzToolbar2->addAction(RzToolbarButton12);
  for (QToolBar* bar : {RzToolbar1, RzToolbar2})
    for (QAction* a : bar->actions())
      if (QWidget* w = bar->widgetForAction(a)) w->setFixedSize(25, 25);

  Cmemo = new TSyntaxMemo;
  Cmemo->setObjectName("Cmemo");
  SetUpEditor(Cmemo, new QsciLexerCPP(Cmemo), 2, QColor(), QColor(0, 0, 128));
  Cmemo->markerDefine(QsciScintilla::Background, ErrorMarker);
  Cmemo->setMarkerBackgroundColor(QColor(255, 0, 0), ErrorMarker);

  PascalMemo = new TSyntaxMemo;
  PascalMemo->setObjectName("PascalMemo");
  SetUpEditor(PascalMemo, new QsciLexerPascal(PascalMemo), 8, QColor(Qt::yellow), QColor(0, 0, 255));
  connect(Cmemo, &TSyntaxMemo::FileDropped, this, [this](const QString& f) { dropFile(Cmemo, f); });
  connect(PascalMemo, &TSyntaxMemo::FileDropped, this, [this](const QString& f) { dropFile(PascalMemo, f); });

  RzSplitter1 = new QSplitter(Qt::Vertical);
  RzSplitter1->setObjectName("RzSplitter1");
  RzSplitter1->setHandleWidth(7);
  RzSplitter1->setChildrenCollapsible(false);
  RzSplitter1->addWidget(MakeHalf("Source", RzToolbar1, Cmemo));
  RzSplitter1->addWidget(MakeHalf("Pascal text", RzToolbar2, PascalMemo));
  // 45 percent for the C half. The sizes are scaled up so that neither lies
  // below a half's minimum height, which would turn the split into halves.
  RzSplitter1->setSizes({4500, 5500});
  setCentralWidget(RzSplitter1);
}

void TMainForm::createDialogs() {
  OpenDialog = new QFileDialog(this);
  OpenDialog->setObjectName("OpenDialog");
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setNameFilters(KestromFileFilters);
  OpenDialog->setDirectory(QString::fromStdString(ProgramDir));
  SaveDialog = new QFileDialog(this);
  SaveDialog->setObjectName("SaveDialog");
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
  SaveDialog->setNameFilters(KestromFileFilters);
  RunFileDialog = [](QFileDialog* dialog) {
    return ExecModal(*dialog) == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
  };
  AskSaveChanges = [this](const QString& text) {
    return QMessageBox::question(this, "Kestrom", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes);
  };
}

void TMainForm::createStatusBar() {
  Status = new QLabel;
  Status->setObjectName("Status");
  statusBar()->setObjectName("RzStatusBar1");
  statusBar()->addWidget(Status, 1);
}

// --- TranslateView ---

std::string TMainForm::CText() {
  std::string text = Cmemo->Utf8Text();
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text;
}

int TMainForm::CLineCount() {
  if (translating_) return translatingLineCount_;
  const int length = Cmemo->length();
  if (length == 0) return 0;
  const char last = Cmemo->bytes(length - 1, length).at(0);
  return Cmemo->lines() - ((last == '\n' || last == '\r') ? 1 : 0);
}

void TMainForm::SetProgress(int percent) {
  if (progressfrm) progressfrm->SetPercent(percent);
}

void TMainForm::ProcessMessages() {
  if (translating_ && messageClock_.isValid() &&
      ((++messageCalls_ & 15) != 0 || messageClock_.elapsed() < messageInterval_))
    return;
  QCoreApplication::processEvents();
  messageClock_.start();
}

std::vector<UserTypeRow> TMainForm::UserTypeRows() {
  return typesform ? typesform->Rows() : std::vector<UserTypeRow>();
}

bool TMainForm::PieceOfCode() { return Pieceofcpde1->isChecked(); }

void TMainForm::ResetCLineColours() { Cmemo->markerDeleteAll(ErrorMarker); }

void TMainForm::SetStatus(const std::string& text) { Status->setText(QString::fromStdString(text)); }

void TMainForm::ShowProgress() {
  ProgressCloseAction = caNone;
  if (progressfrm) progressfrm->show();
}

void TMainForm::CloseProgress() {
  ProgressCloseAction = caHide;
  if (progressfrm) progressfrm->close();
}

// A new translation shows from its start: the first line and the first
// column, whatever was scrolled to before. Its text comes from no file, so
// a line break typed into it takes CR LF, the line end of the generated
// text, until the translation is undone.
void TMainForm::SetPascalText(const std::string& text) {
  PascalMemo->SetNewText(text);
  PascalMemo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
  PascalMemo->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0L);
}

// A position past the last line or past the end of its line goes to the
// nearest valid point. Lines are counted as the pane counts them (a final
// line break starts no line), so the end of the text, where a parse that
// ran out of input stops, marks the last line of text, not the empty one
// the editor shows below it.
void TMainForm::MarkError(int line, int column) {
  const int lastLine = std::max(CLineCount(), 1);
  const int l = std::clamp(line, 1, lastLine) - 1;
  const long start = Cmemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, l);
  const long end = Cmemo->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, l);
  const long pos = line > lastLine ? end : std::clamp<long>(start + column - 1, start, end);
  Cmemo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos);
  Cmemo->markerAdd(l, ErrorMarker);
  Cmemo->setFocus();
}

// --- Commands ---

namespace {

std::string LocalName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

}  // namespace

// While a parse runs, window messages keep flowing; what would start a second
// Translate, change the C text or end the program is held back until it ends.
void TMainForm::setTranslating(bool on) {
  translating_ = on;
  for (QAction* a : {Translate1, RzToolbarButton6, Cfile1, RzToolbarButton1, RzToolbarButton3, RzToolbarButton5,
                     RzToolbarButton15, RzToolbarButton13, Userdefinedtypes1, Exit1})
    a->setEnabled(!on);
  Cmemo->setReadOnly(on);
}

QString TMainForm::chooseFile(QFileDialog* dialog) {
  const QString name = RunFileDialog(dialog);
  if (!name.isEmpty()) {
    dialog->setDirectory(QFileInfo(name).absolutePath());
    dialog->selectFile(QFileInfo(name).fileName());
  }
  return name;
}

// The file's bytes become the pane's whole text: UTF-8 as it is, any other
// text one character a byte, a byte-order mark held aside with the file's
// form, so that saving gives the same bytes back. An Open that fails on the
// way leaves the pane as it was.
void TMainForm::loadFile(TSyntaxMemo* memo, const QString& fileName) {
  const std::string name = LocalName(fileName);
  if (!FitsInMemory([&] {
        const PaneText text = DecodeFileText(ReadFileBytes(name), name);
        memo->LoadFileText(text.utf8, text.form, fileName);
      }))
    throw std::runtime_error("File '" + name + "' is too large to open: there is not enough memory for its text");
}

// A pane read from a single-byte file is saved as one while its text fits;
// a character beyond that asks whether to write UTF-8 instead, and a No
// leaves the file alone (false).
bool TMainForm::saveFile(TSyntaxMemo* memo, const QString& name) {
  const std::string text = memo->Utf8Text();
  const std::optional<FileForm> form = FormToSave(this, "Kestrom", text, memo->Form(), name);
  if (!form) return false;
  const std::string local = LocalName(name);
  WriteFileAtomic(local, EncodeFileText(text, *form, local));
  memo->Saved(name, *form);
  return true;
}

// Edits of the C pane that were never saved are not thrown away without a
// word: Yes saves them (to the pane's file, or one chosen when it has
// none), No lets them go, Cancel keeps them and stops the command.
bool TMainForm::maybeSaveC() {
  if (!Cmemo->isModified()) return true;
  const QString file = Cmemo->FileName;
  const QString name = file.isEmpty() ? QString("the C text") : QFileInfo(file).fileName();
  switch (AskSaveChanges(QString("Save changes to %1?").arg(name))) {
    case QMessageBox::Yes: break;
    case QMessageBox::No: return true;
    default: return false;
  }
  const QString target = file.isEmpty() ? chooseFile(SaveDialog) : file;
  if (target.isEmpty()) return false;
  bool saved = false;
  RunCommand(this, [&] { saved = saveFile(Cmemo, target); });
  return saved;
}

void TMainForm::dropFile(TSyntaxMemo* memo, const QString& fileName) {
  if (memo == Cmemo && (translating_ || !maybeSaveC())) return;
  RunCommand(this, [&] { loadFile(memo, fileName); });
}

void TMainForm::Cfile1Click() {
  if (translating_ || !maybeSaveC()) return;
  RunCommand(this, [this] {
    const QString name = chooseFile(OpenDialog);
    // The dialog runs its own event loop: a Translate may have started.
    if (!name.isEmpty() && !translating_) loadFile(Cmemo, name);
  });
}

void TMainForm::Pascalfile1Click() {
  RunCommand(this, [this] {
    const QString name = chooseFile(OpenDialog);
    if (!name.isEmpty()) loadFile(PascalMemo, name);
  });
}

void TMainForm::C1Click() {
  RunCommand(this, [this] {
    if (const QString name = chooseFile(SaveDialog); !name.isEmpty()) saveFile(Cmemo, name);
  });
}

void TMainForm::Pascalfile2Click() {
  RunCommand(this, [this] {
    if (const QString name = chooseFile(SaveDialog); !name.isEmpty()) saveFile(PascalMemo, name);
  });
}

void TMainForm::Exit1Click() { close(); }

void TMainForm::TranslateProc() {
  if (translating_) return;
  translatingLineCount_ = CLineCount();
  setTranslating(true);
  messageClock_.invalidate();
  RunCommand(this, [this] { ::TranslateProc(*this); });
  setTranslating(false);
  // The close asked for during the parse is made once; when it is
  // cancelled, later Translates must not make it again.
  if (closeRequested_) {
    closeRequested_ = false;
    close();
  }
}

void TMainForm::Indent1Click() {
  RunCommand(this, [this] {
    const std::string text = PascalMemo->Utf8Text();
    const std::string indented = IndentText(text);
    if (indented != text) PascalMemo->ApplyEdit(TextEdit{0, text.size(), indented});
  });
}

void TMainForm::ConvertUNIXtoDOS1Click() {
  RunCommand(this, [this] {
    const QString name = chooseFile(OpenDialog);
    if (!name.isEmpty()) ConvertUnixToDosFile(LocalName(name));
  });
}

void TMainForm::Fullunit1Click() {
  // The two marks are opposite before a click. A checkable item flips its own
  // mark when clicked, so equal marks mean the clicked one has flipped already.
  bool piece = Pieceofcpde1->isChecked();
  if (piece != Fullunit1->isChecked())
    piece = !piece;
  else if (sender() != Pieceofcpde1)
    piece = !Fullunit1->isChecked();
  Fullunit1->setChecked(!piece);
  Pieceofcpde1->setChecked(piece);
}

void TMainForm::Userdefinedtypes1Click() {
  if (typesform) typesform->exec();
}

void TMainForm::Ceditoroptions1Click() { EditorOptions(Cmemo, this); }

void TMainForm::PascalEditorOptions1Click() { EditorOptions(PascalMemo, this); }

void TMainForm::Help2Click() { ShowHelp(this, HelpFile, "Welcome"); }

void TMainForm::About1Click() {
  if (!aboutfrm) return;
  aboutfrm->show();
  aboutfrm->raise();
  aboutfrm->activateWindow();
}

void TMainForm::RzToolbarButton3Click() {
  if (!translating_) Cmemo->cut();
}

void TMainForm::RzToolbarButton4Click() { Cmemo->copy(); }

void TMainForm::RzToolbarButton5Click() {
  if (!translating_) Cmemo->paste();
}

// Comment line works on the caret's line; an empty pane, or the caret on the
// empty line after a final line break, has no line to comment.
void TMainForm::RzToolbarButton15Click() {
  if (translating_) return;
  RunCommand(this, [this] {
    int line = 0, index = 0;
    Cmemo->getCursorPosition(&line, &index);
    if (const std::optional<TextEdit> edit = CommentLineEdit(Cmemo->Utf8Text(), line + 1)) Cmemo->ApplyEdit(*edit);
  });
}

void TMainForm::RzToolbarButton13Click() {
  if (!translating_) Cmemo->EraseAll();
}

void TMainForm::RzToolbarButton9Click() { PascalMemo->cut(); }

void TMainForm::RzToolbarButton10Click() { PascalMemo->copy(); }

void TMainForm::RzToolbarButton11Click() { PascalMemo->paste(); }

void TMainForm::RzToolbarButton14Click() { PascalMemo->EraseAll(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (translating_) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  if (!maybeSaveC()) {
    event->ignore();
    return;
  }
  // Closing the main window ends the program: the About and help windows
  // must not keep it alive.
  if (aboutfrm) aboutfrm->close();
  CloseHelp();
  event->accept();
}
