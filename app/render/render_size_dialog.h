// The "Render size" dialog: the width and height of the render view's client area. OK closes it
// only when both edits hold a usable size; otherwise it beeps and puts the focus on the edit at
// fault, so a size of 0 or a text is never handed on.
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;

class CRenderSizeDialog : public QDialog {
  Q_OBJECT

public:
  // The largest edge the dialog accepts, pixels.
  static constexpr std::uint32_t kMaxEdge = 16384;

  CRenderSizeDialog(std::uint32_t width, std::uint32_t height, QWidget* parent = nullptr);

  // The size after OK.
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }

  QLineEdit* WidthEdit() const { return widthEdit_; }
  QLineEdit* HeightEdit() const { return heightEdit_; }

  // OK: takes both edits when they hold sizes of 1 to kMaxEdge, else keeps the dialog open.
  void accept() override;

signals:
  // An edit held no usable size.
  void Beeped();

private:
  // Reads an edit as an edge; false (after the beep and the focus) when it holds none.
  bool ReadEdge(QLineEdit* edit, std::uint32_t& edge);

  QLineEdit* widthEdit_;
  QLineEdit* heightEdit_;
  std::uint32_t width_;
  std::uint32_t height_;
};
