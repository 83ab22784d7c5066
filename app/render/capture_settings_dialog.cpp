/*
 * Lets the user edit a capture file name and a frame rate, and hands them over only when OK is
 * accepted. The edits hold free text while the dialog is open; accept checks the rate through
 * ReadRate and then copies both into the members that the getters return. Browse runs the same
 * check but ignores its result.
 */
#include "app/render/capture_settings_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/save_file_dialog.h"

// --- The up-down edit ------------------------------------------------------------------------------

CUpDownEdit::CUpDownEdit(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  setAccelerated(true);
}

void CUpDownEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void CUpDownEdit::stepBy(int steps) {
  // A text that is not a number steps from the bottom of the range; any number from within it.
  bool ok = false;
  const int current = text().trimmed().toInt(&ok);
  // Clamping before the step as well brings a typed 500 into the range first: one step down gives
  // 99, one step up stays at 100. "abc" counts as 1, so one step up gives 2.
  const int from = ok ? std::clamp(current, minimum_, maximum_) : minimum_;
  SetText(QString::number(std::clamp(from + steps, minimum_, maximum_)));
  selectAll();
}

// --- The dialog ------------------------------------------------------------------------------------

CCaptureSettingsDialog::CCaptureSettingsDialog(const std::wstring& file, int framesPerSecond, QWidget* parent)
    : QDialog(parent),
      fileEdit_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("..."), this)),
      rateEdit_(new CUpDownEdit(kMinRate, kMaxRate, this)),
      file_(file),
      framesPerSecond_(framesPerSecond) {
  setWindowTitle(QStringLiteral("Capture settings"));
  fileEdit_->setText(QString::fromStdWString(file));
  fileEdit_->setMinimumWidth(240);
  rateEdit_->SetText(QString::number(framesPerSecond));
  browse_->setFixedWidth(browse_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
  connect(browse_, &QPushButton::clicked, this, &CCaptureSettingsDialog::Browse);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The OK button ends in the overridden accept, so the rate check cannot be passed by.
  connect(buttons, &QDialogButtonBox::accepted, this, &CCaptureSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CCaptureSettingsDialog::reject);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
  layout->addWidget(fileEdit_, 0, 1, 1, 2);
  layout->addWidget(browse_, 0, 3);
  layout->addWidget(new QLabel(QStringLiteral("Speed:"), this), 1, 0);
  layout->addWidget(rateEdit_, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("frames per second"), this), 1, 2, 1, 2);
  layout->addWidget(buttons, 2, 0, 1, 4);
}

bool CCaptureSettingsDialog::ReadRate(int& rate) {
  bool ok = false;
  const int value = rateEdit_->text().trimmed().toInt(&ok);
  // Two limits apply: 0 or "abc" beeps and is refused, leaving rate untouched, while 250 beeps but
  // is still stored and accepted.
  const bool usable = ok && value >= kMinRate;
  if (usable && value <= kMaxRate) {
    rate = value;
    return true;
  }
  QApplication::beep();
  emit Beeped();
  rateEdit_->setFocus();
  rateEdit_->selectAll();
  if (usable) rate = value;
  return usable;
}

void CCaptureSettingsDialog::accept() {
  int rate = 0;
  if (!ReadRate(rate)) return;
  // Both members change only after the rate has passed, so a refused OK or a Cancel leaves the
  // values given to the constructor.
  file_ = fileEdit_->text().toStdWString();
  framesPerSecond_ = rate;
  QDialog::accept();
}

void CCaptureSettingsDialog::Browse() {
  // The rate is looked at as OK would, but the question for the file comes all the same.
  int rate = 0;
  ReadRate(rate);
  const std::optional<SaveFileChoice> choice =
      AskSaveFileName(this, QString(), fileEdit_->text(),
                      {{QStringLiteral("AVI Files (*.avi)"), QStringLiteral("*.avi"), QStringLiteral("avi")},
                       {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*"), QString()}});
  // No choice means the question was cancelled, and the typed name stays.
  if (choice) fileEdit_->setText(choice->path);
}
