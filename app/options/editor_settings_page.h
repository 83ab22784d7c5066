// The "Editor Settings" page of the settings sheet: the font and the tab size of every editor. It
// works on a copy read from the settings when it is made; nothing is stored before the sheet's OK.
#pragma once

#include <QWidget>

#include "platform/settings/log_font.h"

class QLineEdit;
class QPushButton;

class CEditorSettingsPage : public QWidget {
  Q_OBJECT

public:
  // Reads "Edit"/"Font" (Courier New, 13 pixels without one) and "Edit"/"TabStop" (4 without one)
  // and shows the tab size.
  explicit CEditorSettingsPage(QWidget* parent = nullptr);

  const platform::LogFont& LogFont() const { return logFont_; }
  int TabSize() const { return tabSize_; }

  // The font dialog, starting from the page's font; OK takes the choice over.
  void OnChooseFont();
  // Shows the tab size in the edit as a signed number.
  void ShowTabSize();
  // Reads the edit as a signed integer (0 and negative sizes included); a text that is not one
  // beeps, puts the focus on the edit and answers false, leaving the tab size as it was.
  bool ReadTabSize();

  QLineEdit* TabSizeEdit() const { return tabSizeEdit_; }
  QPushButton* FontButton() const { return fontButton_; }

signals:
  // The tab size was not a number.
  void Beeped();

private:
  platform::LogFont logFont_;
  int tabSize_ = 4;
  QLineEdit* tabSizeEdit_;
  QPushButton* fontButton_;
};

// Writes the page's font as "Edit"/"Font" (92 bytes) and its tab size as "Edit"/"TabStop".
void SaveEditorSettings(const CEditorSettingsPage& page);
