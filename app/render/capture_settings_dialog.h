// The "Capture settings" dialog: the AVI file to capture into (typed, or chosen with "...") and the
// frames per second. OK closes it only when the rate is a whole number of at least 1; otherwise it
// beeps and puts the focus on the rate, so a capture never gets 0 frames per second (an AVI no
// player can show). A rate beyond the up-down range of 1 to 100 still beeps, and is kept.
#pragma once

#include <QAbstractSpinBox>
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

// An edit that takes any text, with up-down arrows that step the number in it within a range.
class CUpDownEdit : public QAbstractSpinBox {
  Q_OBJECT

public:
  CUpDownEdit(int minimum, int maximum, QWidget* parent = nullptr);
  void SetText(const QString& text);
  QLineEdit* Edit() const { return lineEdit(); }

  void stepBy(int steps) override;

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

private:
  int minimum_;
  int maximum_;
};

class CCaptureSettingsDialog : public QDialog {
  Q_OBJECT

public:
  // The up-down range of the rate.
  static constexpr int kMinRate = 1;
  static constexpr int kMaxRate = 100;

  CCaptureSettingsDialog(const std::wstring& file, int framesPerSecond, QWidget* parent = nullptr);

  // The settings after OK.
  const std::wstring& File() const { return file_; }
  int FramesPerSecond() const { return framesPerSecond_; }

  QLineEdit* FileEdit() const { return fileEdit_; }
  CUpDownEdit* RateEdit() const { return rateEdit_; }
  QPushButton* BrowseButton() const { return browse_; }

  // OK: takes both edits when the rate is a number of at least 1, else keeps the dialog open.
  void accept() override;
  // "...": asks for the AVI file; its name goes into the file edit.
  void Browse();

signals:
  // The rate was not a number within the up-down range.
  void Beeped();

private:
  // Reads the rate edit: false when it holds no number of at least 1. Beeps and focuses the edit
  // for every number outside 1 to 100.
  bool ReadRate(int& rate);

  QLineEdit* fileEdit_;
  QPushButton* browse_;
  CUpDownEdit* rateEdit_;
  std::wstring file_;
  int framesPerSecond_;
};
