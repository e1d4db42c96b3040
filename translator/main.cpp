#include "main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include "about.h"
#include "errorbox.h"
#include "progress.h"
#include "types.h"

TMainForm* MainForm = nullptr;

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
void SetUpEditor(QsciScintilla* memo, QsciLexer* lexer, int leftMargin, const QColor& gutter,
                 const QColor& selection) {
  const QFont font = EditorFont();
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  memo->setLexer(lexer);
  memo->setFont(font);
  memo->setUtf8(true);
  memo->setEolMode(QsciScintilla::EolWindows);
  memo->setEdgeMode(QsciScintilla::EdgeLine);
  memo->setEdgeColumn(80);
  memo->setTabWidth(4);
  memo->setIndentationWidth(1);
  memo->setIndentationsUseTabs(true);
  memo->setAutoIndent(true);
  memo->setMarginLineNumbers(0, true);
  memo->setMarginWidth(0, "00000");
  if (gutter.isValid()) memo->setMarginsBackgroundColor(gutter);
  memo->SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0, static_cast<long>(leftMargin));
  memo->setSelectionForegroundColor(Qt::white);
  memo->setSelectionBackgroundColor(selection);
  memo->setWrapVisualFlags(QsciScintilla::WrapFlagByText);
  memo->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 1);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// A half of the splitter: the title panel, the toolbar panel and the pane.
QWidget* MakeHalf(const QString& title, QToolBar* toolbar, QsciScintilla* memo) {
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

// The bytes of a pane's text.
std::string PaneBytes(QsciScintilla* memo) {
  const int length = memo->length();
  if (length == 0) return std::string();
  const QByteArray b = memo->bytes(0, length);
  return std::string(b.constData(), static_cast<std::size_t>(length));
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
}

void TMainForm::createActions() {
  auto make = [this](QAction*& slot, const char* name, const QString& text, const QString& hint,
                     bool enabled, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
    slot = new QAction(text, this);
    slot->setObjectName(name);
    slot->setToolTip(hint.isEmpty() ? text : hint);
    slot->setEnabled(enabled);
    if (icon != QStyle::SP_CustomBase) slot->setIcon(style()->standardIcon(icon));
  };
  // Menu items. The editing and file commands come with a later increment;
  // until then they are present but disabled.
  make(Cfile1, "Cfile1", "C file...", "", false);
  make(Pascalfile1, "Pascalfile1", "Pascal file...", "", false);
  make(C1, "C1", "C file...", "", false);
  make(Pascalfile2, "Pascalfile2", "Pascal file...", "", false);
  make(Exit1, "Exit1", "Exit", "", true);
  make(Translate1, "Translate1", "Translate", "", true);
  make(Indent1, "Indent1", "Indent", "", false);
  make(ConvertUNIXtoDOS1, "ConvertUNIXtoDOS1", "Convert UNIX to DOS", "", false);
  make(Fullunit1, "Fullunit1", "Full unit", "", true);
  make(Pieceofcpde1, "Pieceofcpde1", "Piece of code", "", true);
  make(Userdefinedtypes1, "Userdefinedtypes1", "User defined types...", "", true);
  make(Ceditoroptions1, "Ceditoroptions1", "C editor options...", "", false);
  make(PascalEditorOptions1, "PascalEditorOptions1", "Pascal Editor Options...", "", false);
  make(Help2, "Help2", "Help", "", false);
  make(About1, "About1", "About", "", true);
  Fullunit1->setCheckable(true);
  Fullunit1->setChecked(true);
  Pieceofcpde1->setCheckable(true);
  Pieceofcpde1->setChecked(false);

  // Toolbar buttons, with their hints.
  make(RzToolbarButton1, "RzToolbarButton1", "Open C file", "Open C file", false, QStyle::SP_DialogOpenButton);
  make(RzToolbarButton2, "RzToolbarButton2", "Save C file", "Save C file", false, QStyle::SP_DialogSaveButton);
  make(RzToolbarButton3, "RzToolbarButton3", "Cut", "Cut", false, QStyle::SP_DialogDiscardButton);
  make(RzToolbarButton4, "RzToolbarButton4", "Copy", "Copy", false, QStyle::SP_FileDialogContentsView);
  make(RzToolbarButton5, "RzToolbarButton5", "Paste", "Paste", false, QStyle::SP_FileDialogListView);
  make(RzToolbarButton15, "RzToolbarButton15", "Comment line", "Comment line", false, QStyle::SP_FileDialogDetailedView);
  make(RzToolbarButton13, "RzToolbarButton13", "Erase", "Erase", true, QStyle::SP_TrashIcon);
  make(RzToolbarButton6, "RzToolbarButton6", "Translate", "Translate", true, QStyle::SP_MediaPlay);
  make(RzToolbarButton7, "RzToolbarButton7", "Open Pascal file", "Open Pascal file", false, QStyle::SP_DialogOpenButton);
  make(RzToolbarButton8, "RzToolbarButton8", "Save Pascal file", "Save Pascal file", false, QStyle::SP_DialogSaveButton);
  make(RzToolbarButton9, "RzToolbarButton9", "Cut", "Cut", false, QStyle::SP_DialogDiscardButton);
  make(RzToolbarButton10, "RzToolbarButton10", "Copy", "Copy", false, QStyle::SP_FileDialogContentsView);
  make(RzToolbarButton11, "RzToolbarButton11", "Paste", "Paste", false, QStyle::SP_FileDialogListView);
  make(RzToolbarButton14, "RzToolbarButton14", "Erase", "Erase", true, QStyle::SP_TrashIcon);
  make(RzToolbarButton12, "RzToolbarButton12", "Ident", "Ident", false, QStyle::SP_ArrowRight);
  RzToolbarButton7->setVisible(false);
  RzToolbarButton8->setVisible(false);

  connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
  connect(Translate1, &QAction::triggered, this, &TMainForm::TranslateProc);
  connect(RzToolbarButton6, &QAction::triggered, this, &TMainForm::TranslateProc);
  connect(Fullunit1, &QAction::triggered, this, &TMainForm::Fullunit1Click);
  connect(Pieceofcpde1, &QAction::triggered, this, &TMainForm::Fullunit1Click);
  connect(Userdefinedtypes1, &QAction::triggered, this, &TMainForm::Userdefinedtypes1Click);
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
  connect(RzToolbarButton13, &QAction::triggered, this, &TMainForm::RzToolbarButton13Click);
  connect(RzToolbarButton14, &QAction::triggered, this, &TMainForm::RzToolbarButton14Click);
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
  for (QAction* a : {RzToolbarButton3, RzToolbarButton4, RzToolbarButton5, RzToolbarButton15,
                     RzToolbarButton13})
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

  Cmemo = new QsciScintilla;
  Cmemo->setObjectName("Cmemo");
  SetUpEditor(Cmemo, new QsciLexerCPP(Cmemo), 2, QColor(), QColor(0, 0, 128));
  Cmemo->markerDefine(QsciScintilla::Background, ErrorMarker);
  Cmemo->setMarkerBackgroundColor(QColor(255, 0, 0), ErrorMarker);

  PascalMemo = new QsciScintilla;
  PascalMemo->setObjectName("PascalMemo");
  SetUpEditor(PascalMemo, new QsciLexerPascal(PascalMemo), 8, QColor(Qt::yellow), QColor(0, 0, 255));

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

void TMainForm::createStatusBar() {
  Status = new QLabel;
  Status->setObjectName("Status");
  statusBar()->setObjectName("RzStatusBar1");
  statusBar()->addWidget(Status, 1);
}

// --- TranslateView ---

std::string TMainForm::CText() {
  std::string text = PaneBytes(Cmemo);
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

void TMainForm::SetPascalText(const std::string& text) {
  PascalMemo->clear();
  PascalMemo->SendScintilla(QsciScintillaBase::SCI_SETTEXT, static_cast<unsigned long>(0),
                            text.c_str());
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

// While a parse runs, window messages keep flowing; what would start a second
// Translate, change the C text or end the program is held back until it ends.
void TMainForm::setTranslating(bool on) {
  translating_ = on;
  for (QAction* a : {Translate1, RzToolbarButton6, RzToolbarButton13, Userdefinedtypes1, Exit1})
    a->setEnabled(!on);
  Cmemo->setReadOnly(on);
}

void TMainForm::TranslateProc() {
  if (translating_) return;
  translatingLineCount_ = CLineCount();
  setTranslating(true);
  messageClock_.invalidate();
  RunCommand(this, [this] { ::TranslateProc(*this); });
  setTranslating(false);
  if (closeRequested_) close();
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

void TMainForm::About1Click() {
  if (!aboutfrm) return;
  aboutfrm->show();
  aboutfrm->raise();
  aboutfrm->activateWindow();
}

void TMainForm::Exit1Click() { close(); }

void TMainForm::RzToolbarButton13Click() {
  if (!translating_) Cmemo->clear();
}

void TMainForm::RzToolbarButton14Click() { PascalMemo->clear(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (translating_) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  // Closing the main window ends the program: the About window must not keep
  // it alive.
  if (aboutfrm) aboutfrm->close();
  event->accept();
}
