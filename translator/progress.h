// The Progress window: shown while Translate runs a parse; its bar follows
// the scanner's line. The user cannot close it while a parse runs. It opens
// centred over the main window.
#pragma once

#include <QWidget>

class QProgressBar;

// The close action the Progress window answers when asked to close.
enum TProgressCloseAction : unsigned char { caNone = 0, caHide = 1 };
extern TProgressCloseAction ProgressCloseAction;

class Tprogressfrm : public QWidget {
  Q_OBJECT

 public:
  explicit Tprogressfrm(QWidget* parent = nullptr);

  // The percentage last set, unclamped (the next lexeme may lie below the C
  // pane's last line); the bar shows it clamped to 0..100.
  void SetPercent(int percent);
  int Percent() const { return percent_; }

  QProgressBar* bar;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int percent_ = 0;
};

extern Tprogressfrm* progressfrm;
