/*
 * Shows an HTML help file in a single window that is kept and reused for the life of the program.
 * ShowHelp creates the window when there is none, has Open load the file at the topic, places it
 * if it is hidden, then shows and raises it. Open reports an unreadable file by throwing, and
 * ShowHelp turns that into a message box and a false result. The shared pointer theViewer is the
 * one link between ShowHelp, CurrentHelp and CloseHelp.
 */
#include "HelpViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// Goes null by itself if the window is destroyed elsewhere, so the null tests below never meet a
// dangling pointer.
QPointer<HelpViewer> theViewer;

QToolButton* makeButton(QWidget* parent, const QString& text, const char* iconName, QStyle::StandardPixmap fallback) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(text);
  button->setIcon(QIcon::fromTheme(QString::fromLatin1(iconName), parent->style()->standardIcon(fallback)));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(tr("Help"));
  browser_ = new QTextBrowser(this);
  // Links to the web or to mail leave the program; links inside the file stay.
  browser_->setOpenExternalLinks(true);
  back_ = makeButton(this, tr("Back"), "go-previous", QStyle::SP_ArrowBack);
  forward_ = makeButton(this, tr("Forward"), "go-next", QStyle::SP_ArrowForward);
  contents_ = makeButton(this, tr("Contents"), "go-home", QStyle::SP_DirHomeIcon);
  back_->setEnabled(false);
  forward_->setEnabled(false);

  connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(contents_, &QToolButton::clicked, browser_, &QTextBrowser::home);
  // The browser's history drives the enabled state from here on, which is why both buttons start
  // disabled.
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back_);
  buttons->addWidget(forward_);
  buttons->addWidget(contents_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(640, 520);
}

void HelpViewer::Open(const QString& file, const QString& topic) {
  QFileInfo info(file);
  QFile probe(file);
  // Tested before anything changes: on a throw, file_ and the page on show stay as they were.
  // isFile also turns away a directory.
  if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
    throw std::runtime_error("Help file '" + file.toStdString() + "' cannot be opened.");
  probe.close();
  file_ = info.absoluteFilePath();
  QUrl url = QUrl::fromLocalFile(file_);
  if (!topic.isEmpty()) url.setFragment(topic);
  // The fragment is left out of the comparison, so two topics of one file count as the same
  // source.
  if (browser_->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
    browser_->setSource(url);  // same file: just move to the topic
  else {
    browser_->clearHistory();
    browser_->setSource(url);
  }
}

namespace {

// Without a window manager nothing else places a new window: it would open
// at the screen's corner, over the program's own window.
void PlaceBeside(HelpViewer* viewer, QWidget* parent) {
  QWidget* owner = parent ? parent->window() : nullptr;
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // With no owner the whole screen area stands in for its frame; neither side then has room, so
  // HelpPlacement centres the window.
  const QRect frame = owner ? owner->frameGeometry() : area;
  viewer->move(HelpPlacement(frame, viewer->frameGeometry().size(), area));
}

}  // namespace

// On a screen 1920 wide starting at 0, with help 640 wide: an owner at x 100, 800 wide, gives 900,
// since 900 + 640 fits. An owner at x 1000 leaves no room on the right, so help goes to 1000 - 640
// = 360.
QPoint HelpPlacement(const QRect& owner, const QSize& size, const QRect& screen) {
  const int screenEnd = screen.x() + screen.width();
  QPoint at;
  if (owner.x() + owner.width() + size.width() <= screenEnd) {
    at = QPoint(owner.x() + owner.width(), owner.y());
  } else if (owner.x() - size.width() >= screen.x()) {
    at = QPoint(owner.x() - size.width(), owner.y());
  } else {
    at = QPoint(owner.x() + (owner.width() - size.width()) / 2, owner.y() + (owner.height() - size.height()) / 2);
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // forbids, when the window is larger than the screen.
  at.setX(std::clamp(at.x(), screen.x(), std::max(screen.x(), screenEnd - size.width())));
  at.setY(std::clamp(at.y(), screen.y(), std::max(screen.y(), screen.y() + screen.height() - size.height())));
  return at;
}

void HelpViewer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ShowHelp(QWidget* parent, const QString& file, const QString& topic) {
  const bool fresh = theViewer.isNull();
  // Has no parent, so no other widget frees it; CloseHelp does.
  if (fresh) theViewer = new HelpViewer(nullptr);
  try {
    theViewer->Open(file, topic);
  } catch (const std::exception& e) {
    // Only a window made by this call is dropped; an older one stays with its page.
    if (fresh) {
      delete theViewer.data();
      theViewer = nullptr;
    }
    QMessageBox::warning(parent, QObject::tr("Help"), QString::fromStdString(e.what()));
    return false;
  }
  // A window already on show keeps the place the user gave it.
  if (!theViewer->isVisible()) PlaceBeside(theViewer, parent);
  theViewer->show();
  theViewer->raise();
  theViewer->activateWindow();
  return true;
}

HelpViewer* CurrentHelp() { return theViewer.data(); }

void CloseHelp() {
  if (theViewer) {
    theViewer->close();
    delete theViewer.data();
    theViewer = nullptr;
  }
}
