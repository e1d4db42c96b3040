// The About window: the direction of the translation in three large labels,
// the last of which turns while the window is open.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// A transparent label that draws its text turned about its lower centre
// point, with a shadow.
class TRotatingLabel : public QWidget {
  Q_OBJECT

 public:
  TRotatingLabel(const QString& text, QWidget* parent = nullptr);

  // The angle in degrees, stored modulo 360.
  void SetAngle(int angle);
  int Angle() const { return angle_; }
  QString Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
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
