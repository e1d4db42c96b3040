// The About window: the direction of the translation in three large labels,
// the last of which turns while the window is open.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// A transparent label that draws its text on an arc above its lower centre
// point, turned about that point, with a shadow. The widget spans its
// parent so that the turning text is never clipped to the label's box.
class TRotatingLabel : public QWidget {
  Q_OBJECT

 public:
  TRotatingLabel(const QString& text, QRect box, QWidget* parent);
  QRect Box() const { return box_; }

  // The angle in degrees, stored modulo 360.
  void SetAngle(int angle);
  int Angle() const { return angle_; }
  QString Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QRect box_;
  int angle_ = 0;
};

class Taboutfrm : public QDialog {
  Q_OBJECT

 public:
  explicit Taboutfrm(QWidget* parent = nullptr);

  QLabel* clbl;
  QLabel* tolbl;
  TRotatingLabel* pascallbl;
  QLabel* RzLabel1;
  QLabel* RzLabel2;
  QTimer* Timer1;

 public slots:
  void Timer1Timer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

extern Taboutfrm* aboutfrm;
