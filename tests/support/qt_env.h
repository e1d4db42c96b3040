// One QApplication for a window test program, made before the first test and
// never destroyed (Qt's exit-time clean-up after its destructor crashes).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

// Runs the event loop until `done` holds or `ms` milliseconds have passed;
// gives whether it holds.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 2000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Rejects a dialog still up when the guard goes out of scope. A callback
// that drives a dialog from inside its exec holds one, so that a failed
// ASSERT, which returns early, ends the exec with a failure instead of
// leaving it waiting for ever.
class RejectOnExit {
 public:
  explicit RejectOnExit(QDialog* dialog) : dialog_(dialog) {}
  RejectOnExit(const RejectOnExit&) = delete;
  RejectOnExit& operator=(const RejectOnExit&) = delete;
  ~RejectOnExit() {
    if (dialog_ && dialog_->isVisible()) dialog_->reject();
  }

 private:
  QDialog* dialog_;
};

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "window-tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }

 private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
