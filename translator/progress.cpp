#include "progress.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QShowEvent>

#include <algorithm>

TProgressCloseAction ProgressCloseAction = caNone;
Tprogressfrm* progressfrm = nullptr;

// A small tool window of fixed size: a title and a close box, no minimise
// or maximise.
Tprogressfrm::Tprogressfrm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("progressfrm");
  setWindowTitle("Progress");
  setFixedSize(304, 99);

  bar = new QProgressBar(this);
  bar->setObjectName("bar");
  bar->setGeometry(8, 24, 281, 24);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
}

void Tprogressfrm::SetPercent(int percent) {
  percent_ = percent;
  bar->setValue(std::clamp(percent, 0, 100));
}

// Each showing is centred over the main window.
void Tprogressfrm::showEvent(QShowEvent* event) {
  if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr)
    move(over->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  QWidget::showEvent(event);
}

void Tprogressfrm::closeEvent(QCloseEvent* event) {
  if (ProgressCloseAction == caHide)
    event->accept();
  else
    event->ignore();
}
