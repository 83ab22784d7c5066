/*
 * The button box's accepted signal runs the accept override, which parses both edits through
 * ReadEdge and stores the numbers before the base class closes the dialog; Cancel leaves the
 * stored size as it was.
 */
#include "app/render/render_size_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

CRenderSizeDialog::CRenderSizeDialog(std::uint32_t width, std::uint32_t height, QWidget* parent)
    : QDialog(parent), widthEdit_(new QLineEdit(this)), heightEdit_(new QLineEdit(this)), width_(width), height_(height) {
  setWindowTitle(QStringLiteral("Render size"));
  widthEdit_->setText(QString::number(width));
  heightEdit_->setText(QString::number(height));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CRenderSizeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CRenderSizeDialog::reject);
  auto* layout = new QFormLayout(this);
  layout->addRow(QStringLiteral("Width:"), widthEdit_);
  layout->addRow(QStringLiteral("Height:"), heightEdit_);
  layout->addRow(buttons);
}

bool CRenderSizeDialog::ReadEdge(QLineEdit* edit, std::uint32_t& edge) {
  bool ok = false;
  // Empty text, letters or a number too large for uint clear ok; 0 and 16385 parse but fail the
  // range check.
  const uint value = edit->text().trimmed().toUInt(&ok);
  if (ok && value >= 1 && value <= kMaxEdge) {
    edge = value;
    return true;
  }
  QApplication::beep();
  emit Beeped();
  edit->setFocus();
  edit->selectAll();
  return false;
}

void CRenderSizeDialog::accept() {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // A bad width skips the height, so one OK beeps once. The locals keep the stored pair whole: 800
  // with 0 changes neither.
  if (!ReadEdge(widthEdit_, width) || !ReadEdge(heightEdit_, height)) return;
  width_ = width;
  height_ = height;
  QDialog::accept();
}
