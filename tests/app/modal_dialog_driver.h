// Drives a modal dialog that the code under test opens and waits in: the action runs on the
// dialog from the event loop once it is the active modal widget. A dialog that never comes is a
// failure, not a hung test; an action that leaves its dialog open is the test's to finish. The
// wait is long: a dialog that came after it was given up would wait for the user forever, and a
// loaded machine can take seconds to show one.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

template <class Dialog>
void WhenModal(std::function<void(Dialog*)> action, int timeoutMs = 60000) {
  auto* timer = new QTimer(qApp);
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, elapsed, action, timeoutMs] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      if (elapsed->elapsed() < timeoutMs) return;
      timer->deleteLater();
      timer->stop();
      ADD_FAILURE() << "the dialog did not come";
      return;
    }
    timer->stop();
    timer->deleteLater();
    action(dialog);
  });
  timer->start(10);
}

// The OK or Cancel button of a dialog with a button box.
inline QPushButton* DialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  return box != nullptr ? box->button(which) : nullptr;
}

// Chooses a file in a save dialog of Qt's own: the type whose filter text is given (empty: the
// first), then the name as typed, then the dialog's Save.
inline void ChooseFile(QFileDialog* dialog, const QString& path, const QString& filter = QString()) {
  if (!filter.isEmpty()) dialog->selectNameFilter(filter);
  // Typed into the name edit: selectFile leaves an edit that has the focus as it is, and whether
  // it has it yet depends on the window's activation.
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(path);
  // QFileDialog hides its override of the public slot.
  static_cast<QDialog*>(dialog)->accept();
}
