#include "types.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "ModalDialog.h"
#include "TextPane.h"
#include "errorbox.h"
#include "glyphs.h"
#include "textlines.h"

Ttypesform* typesform = nullptr;

namespace {

QToolButton* AddButton(QToolBar* bar, const QString& name, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setFixedSize(25, 25);
  bar->addWidget(b);
  return b;
}

std::string CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

std::string LocalName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

void SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
  grid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
}

}  // namespace

Ttypesform::Ttypesform(QWidget* parent) : QDialog(parent) {
  setObjectName("typesform");
  setWindowTitle("User types");
  resize(288, 375);

  toolbar = new QToolBar(this);
  toolbar->setObjectName("RzToolbar1");
  RzToolbarButton1 = AddButton(toolbar, "RzToolbarButton1", "Open", CommandIcon(Glyph::Open));
  RzToolbarButton2 = AddButton(toolbar, "RzToolbarButton2", "Save", CommandIcon(Glyph::Save));
  toolbar->addSeparator();
  RzToolbarButton3 = AddButton(toolbar, "RzToolbarButton3", "Add", CommandIcon(Glyph::Add));
  RzToolbarButton4 = AddButton(toolbar, "RzToolbarButton4", "Delete", CommandIcon(Glyph::Delete));

  typesgrid = new QTableWidget(1, 2, this);
  typesgrid->setObjectName("typesgrid");
  typesgrid->horizontalHeader()->hide();
  typesgrid->verticalHeader()->hide();
  typesgrid->horizontalHeader()->setDefaultSectionSize(128);
  typesgrid->verticalHeader()->setDefaultSectionSize(16);
  typesgrid->verticalHeader()->setMinimumSectionSize(16);
  // Every way into a cell's editor except a click on the current cell: that
  // one opens the editor only once a double click would be over, and throws
  // away what was typed into the cell before.
  typesgrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  typesgrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  typesgrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  typesgrid->setCurrentCell(0, 0);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar);
  layout->addWidget(typesgrid);

  OpenDialog1 = [this] {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return ExecModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  SaveDialog1 = [this] {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return ExecModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };

  connect(RzToolbarButton1, &QToolButton::clicked, this, &Ttypesform::RzToolbarButton1Click);
  connect(RzToolbarButton2, &QToolButton::clicked, this, &Ttypesform::RzToolbarButton2Click);
  connect(RzToolbarButton3, &QToolButton::clicked, this, &Ttypesform::RzToolbarButton3Click);
  connect(RzToolbarButton4, &QToolButton::clicked, this, &Ttypesform::RzToolbarButton4Click);
}

std::vector<UserTypeRow> Ttypesform::Rows() const {
  std::vector<UserTypeRow> rows;
  for (int r = 0; r < typesgrid->rowCount(); ++r)
    rows.emplace_back(CellText(typesgrid, r, 0), CellText(typesgrid, r, 1));
  return rows;
}

// Open reads the whole file first, so a file that cannot be read leaves the
// grid as it was. The grid then shows the file's rows alone: an empty file
// gives one empty row, never the first row of the file before.
void Ttypesform::RzToolbarButton1Click() {
  RunCommand(this, [this] {
    const QString name = OpenDialog1();
    if (name.isEmpty()) return;
    const UserTypesFileRows file = ReadUserTypesFile(LocalName(name));
    Form = file.form;
    typesgrid->setRowCount(1);
    typesgrid->clearContents();
    for (const UserTypeRow& row : file.rows) {
      const int last = typesgrid->rowCount() - 1;
      SetCell(typesgrid, last, 0, row.first);
      SetCell(typesgrid, last, 1, row.second);
      typesgrid->setRowCount(last + 2);
    }
  });
}

// A grid read from a single-byte file is saved as one while its text fits;
// a character beyond that asks whether to write UTF-8 instead.
void Ttypesform::RzToolbarButton2Click() {
  RunCommand(this, [this] {
    const QString name = SaveDialog1();
    if (name.isEmpty()) return;
    const std::vector<UserTypeRow> rows = Rows();
    const std::optional<FileForm> form = FormToSave(this, "Kestrom", UserTypesFileText(rows, Form.lineEnd), Form, name);
    if (!form) return;
    WriteUserTypesFile(LocalName(name), rows, *form);
    Form = *form;
  });
}

void Ttypesform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only when the window is opened: a restore from the task bar comes from
  // the window system and keeps the cell the user was in.
  if (event->spontaneous()) return;
  // Without opening the cell's editor: the first key typed opens it.
  const QAbstractItemView::EditTriggers triggers = typesgrid->editTriggers();
  typesgrid->setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
  typesgrid->setCurrentCell(0, 0);
  typesgrid->setEditTriggers(triggers);
  typesgrid->setFocus();
}

void Ttypesform::RzToolbarButton3Click() { typesgrid->setRowCount(typesgrid->rowCount() + 1); }

void Ttypesform::RzToolbarButton4Click() {
  const int count = typesgrid->rowCount();
  if (count <= 1) return;
  const int current = std::max(typesgrid->currentRow(), 0);
  for (int r = current; r < count - 1; ++r) {
    SetCell(typesgrid, r, 0, CellText(typesgrid, r + 1, 0));
    SetCell(typesgrid, r, 1, CellText(typesgrid, r + 1, 1));
  }
  typesgrid->setRowCount(count - 1);
}
