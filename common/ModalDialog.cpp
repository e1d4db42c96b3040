#include "ModalDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <vector>

int ExecModal(QDialog& dialog) {
  const int result = dialog.exec();
  // A completer's list belongs to no window, so closing the dialog leaves
  // it up; the dialog was modal, so any popup open now came from it.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>())
    if (QWidget* popup = completer->popup(); popup && popup->isVisible()) popup->hide();
  // Each popup is asked once: one that refuses stays, and asking it again
  // would never end.
  std::vector<const QWidget*> asked;
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (std::find(asked.begin(), asked.end(), popup) != asked.end()) break;
    asked.push_back(popup);
    popup->close();
  }
  return result;
}
