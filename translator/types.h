// The User types window: a grid of C type names with their Pascal names,
// read by every Translate, with a file to open and save it.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

#include "preprocess.h"

class QTableWidget;
class QToolBar;
class QToolButton;

class Ttypesform : public QDialog {
  Q_OBJECT

 public:
  explicit Ttypesform(QWidget* parent = nullptr);

  // The grid's rows as (C cell, Pascal cell), in order.
  std::vector<UserTypeRow> Rows() const;

  // The file dialogs; tests replace them. An empty name means cancelled.
  std::function<QString()> OpenDialog1;
  std::function<QString()> SaveDialog1;

  // The form of the file the grid came from (single-byte, byte-order mark,
  // line end), which Save keeps; a single-byte file is written back as one
  // while its text fits.
  FileForm Form;

  QToolBar* toolbar;
  QToolButton* RzToolbarButton1;
  QToolButton* RzToolbarButton2;
  QToolButton* RzToolbarButton3;
  QToolButton* RzToolbarButton4;
  QTableWidget* typesgrid;

 public slots:
  void RzToolbarButton1Click();  // Open
  void RzToolbarButton2Click();  // Save
  void RzToolbarButton3Click();  // Add
  void RzToolbarButton4Click();  // Delete

 protected:
  // The window opens with its first cell current and focused, so typing
  // goes straight into the grid.
  void showEvent(QShowEvent* event) override;
};

extern Ttypesform* typesform;
