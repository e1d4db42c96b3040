/*
 * Builds a fixed-size dialog in its constructor: two styled labels, a read-only rich text and a
 * button that closes it, stacked in one column and placed mid-screen.
 */
#include "frmAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmAbout1::TfrmAbout1(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout1");
  setWindowTitle("About me...");
  // A dialog border: fixed size, no resizing.
  setFixedSize(469, 379);

  Title = new QLabel("GUILumbrik C header converter");
  // A widget's font is changed through a copy, so nothing shows until setFont; the factor scales
  // the inherited size, 10 points becoming 15.
  QFont bold = Title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  Title->setFont(bold);
  Title->setAlignment(Qt::AlignCenter);

  Version = new QLabel("GUI Version");
  QFont italic = Version->font();
  italic.setBold(true);
  italic.setItalic(true);
  Version->setFont(italic);
  Version->setStyleSheet("color: blue;");
  Version->setAlignment(Qt::AlignCenter);

  Credits = new QTextEdit;
  Credits->setReadOnly(true);
  Credits->setHtml(
      "<p><b>GUILumbrik C header converter</b></p>"
      "<p>Turns the C header of a DLL into a Pascal import unit, line by line: "
      "directives become compiler directives or constants, comments become "
      "marked Pascal comments, prototypes and typedefs become Pascal "
      "declarations, and the routines are imported implicitly or through a "
      "generated loader.</p>"
      "<p>The generated unit is a starting point for a person and is meant to "
      "be read and corrected by hand.</p>"
      "<p>Problems and suggestions: please report them to the maintainers of "
      "this program, with the header that shows the problem.</p>");

  OKButton = new QPushButton("OK");
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // The widgets were made without a parent; adding them to this dialog's layout makes the dialog
  // own and delete them.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Title);
  layout->addWidget(Version);
  // Stretch 1 gives the text the spare height.
  layout->addWidget(Credits, 1);
  layout->addWidget(OKButton, 0, Qt::AlignCenter);

  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // width() and height() already hold the fixed size before showing: a 1920x1040 area at the
    // origin has centre (959, 519), giving (725, 330).
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}
