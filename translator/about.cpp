#include "about.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

Taboutfrm* aboutfrm = nullptr;

namespace {

QFont LargeFont() {
  QFont f("Times New Roman");
  f.setPixelSize(43);
  return f;
}

// A label in the large shadowed style, centred and transparent.
QLabel* MakeLargeLabel(const QString& name, const QString& text, QRect geometry, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(LargeFont());
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setGeometry(geometry);
  label->setStyleSheet("color: black;");
  auto* shadow = new QLabel(text, parent);
  shadow->setFont(LargeFont());
  shadow->setAlignment(Qt::AlignCenter);
  shadow->setGeometry(geometry.translated(2, 2));
  shadow->setStyleSheet("color: gray;");
  shadow->lower();
  return label;
}

}  // namespace

TRotatingLabel::TRotatingLabel(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFont(LargeFont());
}

void TRotatingLabel::SetAngle(int angle) {
  angle_ = ((angle % 360) + 360) % 360;
  update();
}

void TRotatingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  // Turn about the lower centre point; the text stands on that point.
  const QPointF pivot(width() / 2.0, height());
  p.translate(pivot);
  p.rotate(-angle_);
  const QFontMetrics fm(font());
  const int w = fm.horizontalAdvance(text_);
  const QPointF origin(-w / 2.0, -fm.descent());
  p.setPen(Qt::gray);
  p.drawText(origin + QPointF(2, 2), text_);
  p.setPen(Qt::black);
  p.drawText(origin, text_);
}

Taboutfrm::Taboutfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutfrm");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(434, 195);

  clbl = MakeLargeLabel("clbl", "C", QRect(48, 20, 73, 69), this);
  tolbl = MakeLargeLabel("tolbl", "to", QRect(199, 52, 42, 57), this);
  pascallbl = new TRotatingLabel("Pascal", this);
  pascallbl->setObjectName("pascallbl");
  pascallbl->setGeometry(304 - 60, 64 - 60, 117 + 120, 117 + 60);
  pascallbl->lower();

  RzLabel1 = new QLabel("Kestrom workshop, version 1.0", this);
  RzLabel1->setObjectName("RzLabel1");
  RzLabel1->move(304 - 150, 16);
  RzLabel1->setFixedWidth(270);
  RzLabel2 = new QLabel("Written by the Kestrom developers", this);
  RzLabel2->setObjectName("RzLabel2");
  RzLabel2->move(304 - 150, 32);
  RzLabel2->setFixedWidth(270);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &Taboutfrm::Timer1Timer);
}

void Taboutfrm::Timer1Timer() {
  if (pascallbl->Angle() == 360)
    pascallbl->SetAngle(0);
  else
    pascallbl->SetAngle(pascallbl->Angle() + 12);
}

void Taboutfrm::showEvent(QShowEvent* event) {
  Timer1->start();
  QDialog::showEvent(event);
}

// Closing hides the window; the label keeps its angle for the next showing.
void Taboutfrm::hideEvent(QHideEvent* event) {
  Timer1->stop();
  QDialog::hideEvent(event);
}

void Taboutfrm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0.0, QColor(0, 128, 128));
  g.setColorAt(0.5, Qt::white);
  g.setColorAt(1.0, QColor(0, 128, 128));
  p.fillRect(rect(), g);
}
