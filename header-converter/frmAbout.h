// The About window of GUILumbrik: the product's title, "GUI Version", its
// credits and where to report problems, and an OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

class TfrmAbout1 : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout1(QWidget* parent = nullptr);

  QLabel* Title;
  QLabel* Version;
  QTextEdit* Credits;
  QPushButton* OKButton;
};
