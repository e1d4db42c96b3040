#include "progress.h"

#include <QCloseEvent>
#include <QProgressBar>

#include <algorithm>

TProgressCloseAction ProgressCloseAction = caNone;
Tprogressfrm* progressfrm = nullptr;

Tprogressfrm::Tprogressfrm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("progressfrm");
  setWindowTitle("Progress");
  resize(304, 99);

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

void Tprogressfrm::closeEvent(QCloseEvent* event) {
  if (ProgressCloseAction == caHide)
    event->accept();
  else
    event->ignore();
}
