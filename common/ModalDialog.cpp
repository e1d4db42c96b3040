#include "ModalDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QWidget>

int ExecModal(QDialog& dialog) {
  const int result = dialog.exec();
  // A completer's list belongs to no window, so closing the dialog leaves
  // it up; the dialog was modal, so any popup open now came from it.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>())
    if (QWidget* popup = completer->popup(); popup && popup->isVisible()) popup->hide();
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  return result;
}
