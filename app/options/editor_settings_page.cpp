/*
 * Edits copies of the stored font and tab size, which reach the settings only through
 * SaveEditorSettings. The typed tab size stays mere text until ReadTabSize succeeds, so that call
 * has to come before the save, or the earlier size is written.
 */
#include "app/options/editor_settings_page.h"

#include <QApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/editor/editor_font.h"
#include "platform/settings/settings.h"

CEditorSettingsPage::CEditorSettingsPage(QWidget* parent)
    : QWidget(parent),
      logFont_(platform::ReadEditorFont().value_or(platform::DefaultEditorLogFont())),
      tabSize_(platform::ReadSettingDword(platform::kEditKey, platform::kTabStopValue, platform::kDefaultTabSize)),
      tabSizeEdit_(new QLineEdit(this)),
      fontButton_(new QPushButton(QStringLiteral("Font..."), this)) {
  setWindowTitle(QStringLiteral("Editor Settings"));
  auto* label = new QLabel(QStringLiteral("Tab size:"), this);
  label->setBuddy(tabSizeEdit_);
  auto* layout = new QGridLayout(this);
  layout->addWidget(label, 0, 0);
  layout->addWidget(tabSizeEdit_, 0, 1);
  layout->addWidget(fontButton_, 1, 0, 1, 2, Qt::AlignLeft);
  // The empty third row and column take all spare space, which holds the controls at the top left.
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(2, 1);
  connect(fontButton_, &QPushButton::clicked, this, &CEditorSettingsPage::OnChooseFont);
  ShowTabSize();
}

void CEditorSettingsPage::OnChooseFont() {
  QFontDialog dialog(FontFromLogFont(logFont_), this);
  // The choice replaces only the page's copy, and the next dialog starts from it; cancelling
  // leaves the copy as it was.
  if (dialog.exec() == QDialog::Accepted) logFont_ = LogFontFromFont(dialog.selectedFont());
}

void CEditorSettingsPage::ShowTabSize() { tabSizeEdit_->setText(QString::number(tabSize_)); }

bool CEditorSettingsPage::ReadTabSize() {
  bool isNumber = false;
  // Spaces around the number are accepted, so " 4 " gives 4, while an empty field or "4.5" fails.
  const int size = tabSizeEdit_->text().trimmed().toInt(&isNumber);
  // A failed read keeps the previous tabSize_ and the typed text, and returns the focus so that
  // the user can correct it.
  if (!isNumber) {
    QApplication::beep();
    emit Beeped();
    tabSizeEdit_->setFocus();
    return false;
  }
  tabSize_ = size;
  return true;
}

void SaveEditorSettings(const CEditorSettingsPage& page) {
  platform::WriteSettingBinary(platform::kEditKey, platform::kFontValue, platform::EncodeLogFont(page.LogFont()));
  platform::WriteSettingDword(platform::kEditKey, platform::kTabStopValue, page.TabSize());
}
