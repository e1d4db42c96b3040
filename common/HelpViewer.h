// The programs' help: one small window that shows an HTML help file shipped
// with the program, with links, Back, Forward and Contents. Each program has
// one such window at most; asking for help again brings it to the front at
// the new topic.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  // Loads `file` and scrolls to the anchor `topic` (empty: the top, where the
  // contents are). Throws std::runtime_error with a message naming the file
  // when it cannot be read.
  void Open(const QString& file, const QString& topic);

  QTextBrowser* Browser() const { return browser_; }
  QString File() const { return file_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTextBrowser* browser_;
  QToolButton* back_;
  QToolButton* forward_;
  QToolButton* contents_;
  QString file_;
};

// Where a help window of `size` opens for the window whose frame is `owner`:
// beside it on the right, or else on the left, where the screen has room,
// and otherwise centred over it; always with its top left corner on
// `screen`, and as much of it on the screen as fits.
QPoint HelpPlacement(const QRect& owner, const QSize& size, const QRect& screen);

// Opens the program's help window on `file` at `topic`, creating it on first
// use. A window that is not on show opens beside the window `parent` belongs
// to (HelpPlacement), or centred on the screen without one; Esc closes it.
// A file that is missing or unreadable gives a message box naming it and no
// window; returns whether the help is shown.
bool ShowHelp(QWidget* parent, const QString& file, const QString& topic = QString());

// The program's help window, or none while help was never opened.
HelpViewer* CurrentHelp();

// Closes and frees the help window, if any (the program's main window does
// this when it closes).
void CloseHelp();
