/*
 * Paints the About window: upright labels with grey copies behind them, and one word bent along an
 * arc that turns in steps. Showing the window starts a timer, each tick hands the arc label a new
 * angle, and the label repaints itself from it; hiding the window stops the timer. The window must
 * have its fixed size before the arc label is made, because that label copies its parent's area
 * once, in its constructor.
 */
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
  // The shadow is a second label two pixels right and down. The caller gets only the front one, so
  // a later change of its text would not reach the shadow.
  auto* shadow = new QLabel(text, parent);
  shadow->setFont(LargeFont());
  shadow->setAlignment(Qt::AlignCenter);
  shadow->setGeometry(geometry.translated(2, 2));
  shadow->setStyleSheet("color: gray;");
  shadow->lower();
  return label;
}

}  // namespace

TRotatingLabel::TRotatingLabel(const QString& text, QRect box, QWidget* parent)
    : QWidget(parent), text_(text), box_(box) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(LargeFont());
  setGeometry(parent->rect());
}

void TRotatingLabel::SetAngle(int angle) {
  // Adding 360 before the second remainder brings negative angles into 0 to 359: -30 becomes 330,
  // and 348 + 12 becomes 0.
  angle_ = ((angle % 360) + 360) % 360;
  update();
}

void TRotatingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  const QFontMetrics fm(font());
  const double radius = box_.width() / 2.0;
  const double total = fm.horizontalAdvance(text_);
  // Each character stands on a circle about the lower centre point, the word
  // centred on top of it at angle 0, and the whole turned by the angle.
  p.translate(QPointF(box_.center().x() + 0.5, box_.bottom() + 1));
  // Positive angles turn clockwise in QPainter, so the minus sign makes a growing angle_ turn the
  // word counter-clockwise.
  p.rotate(-angle_);
  double along = -total / 2.0;
  for (const QChar ch : text_) {
    const double w = fm.horizontalAdvance(ch);
    // Arc length divided by radius is the angle in radians. A box 117 wide gives radius 58.5, so a
    // character whose middle lies 58.5 pixels right of the word's centre leans about 57.3 degrees
    // to the right.
    const double degrees = (along + w / 2.0) / radius * 180.0 / 3.14159265358979;
    // Saving here and restoring below keeps one character's turn from adding to the next one's.
    p.save();
    p.rotate(degrees);
    const QPointF at(-w / 2.0, -radius);
    p.setPen(Qt::gray);
    p.drawText(at + QPointF(2, 2), QString(ch));
    p.setPen(Qt::black);
    p.drawText(at, QString(ch));
    p.restore();
    along += w;
  }
}

Taboutfrm::Taboutfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutfrm");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(434, 195);

  clbl = MakeLargeLabel("clbl", "C", QRect(48, 20, 73, 69), this);
  tolbl = MakeLargeLabel("tolbl", "to", QRect(199, 52, 42, 57), this);
  pascallbl = new TRotatingLabel("Pascal", QRect(304, 64, 117, 117), this);
  pascallbl->setObjectName("pascallbl");
  pascallbl->lower();

  RzLabel1 = new QLabel("Version 1.0", this);
  RzLabel1->setObjectName("RzLabel1");
  RzLabel1->setGeometry(304, 16, 126, 16);
  RzLabel2 = new QLabel("by the Kestrom team", this);
  RzLabel2->setObjectName("RzLabel2");
  RzLabel2->setGeometry(304, 32, 126, 16);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Setting the interval starts nothing; showEvent does that. At 12 degrees a tick, 30 ticks make
  // a full turn in about three seconds.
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
