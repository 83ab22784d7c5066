// The window a dialog belongs to: the one the user works in, else the given one.
#pragma once

#include <QApplication>
#include <QWidget>

inline QWidget* ActiveWindowOr(QWidget* fallback) {
  QWidget* active = QApplication::activeWindow();
  return active != nullptr ? active : fallback;
}
