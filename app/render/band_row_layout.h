// One row of the render frame's bands. Each band gets its width while the row has room; a row
// that is too narrow takes the room from its last band first, down to that band's smallest size
// (its chevron), then from the one before it, as a rebar does. The first bands stay whole longest.
#pragma once

#include <QLayout>
#include <QList>

class CBandRowLayout : public QLayout {
public:
  CBandRowLayout() = default;
  ~CBandRowLayout() override;
  CBandRowLayout(const CBandRowLayout&) = delete;
  CBandRowLayout& operator=(const CBandRowLayout&) = delete;

  // The widths the bands get in a row that wide, in order (pixels).
  QList<int> BandWidths(int rowWidth) const;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return {}; }

private:
  QList<QLayoutItem*> items_;
};
