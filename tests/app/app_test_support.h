// What the application's tests share: a fixture with settings of its own and the shared editor
// state put back to its start.
#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include "app/editor/find_replace_dialog.h"
#include "app/editor/find_replace_state.h"
#include "app/editor/syntax_categories.h"
#include "tests/support/temp_folder.h"

class AppTest : public ::testing::Test {
protected:
  AppTest() {
    // QSettings finds its folder once per process; each test points it at a fresh one.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config_.Path().string()));
    g_syntaxCategories = DefaultSyntaxCategories();
    ResetFindState();
  }
  ~AppTest() override { ResetFindState(); }

  static void ResetFindState() {
    if (g_findReplaceState.dialog) delete g_findReplaceState.dialog.data();
    g_findReplaceState = FindReplaceState();
  }

  const CTempFolder& ConfigFolder() const { return config_; }

private:
  CTempFolder config_;
};
