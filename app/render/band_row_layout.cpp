/*
 * Lays items out left to right in one row and shrinks them from the right when the row is too
 * narrow. The size hints tell the parent layout what the row wants and needs; setGeometry then
 * asks BandWidths for the real widths and places the items.
 */
#include "app/render/band_row_layout.h"

#include <algorithm>

// The layout owns its items, not their widgets; takeAt returns null once the list is empty, which
// ends the loop.
CBandRowLayout::~CBandRowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void CBandRowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int CBandRowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* CBandRowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[index] : nullptr;
}

QLayoutItem* CBandRowLayout::takeAt(int index) {
  return index >= 0 && index < count() ? items_.takeAt(index) : nullptr;
}

QSize CBandRowLayout::sizeHint() const {
  QSize size(std::max(0, count() - 1) * spacing(), 0);
  for (const QLayoutItem* item : items_) {
    size.rwidth() += item->sizeHint().width();
    size.setHeight(std::max(size.height(), item->sizeHint().height()));
  }
  return size;
}

QSize CBandRowLayout::minimumSize() const {
  // As narrow as every band at its smallest, as high as the tallest band would like.
  QSize size(std::max(0, count() - 1) * spacing(), 0);
  for (const QLayoutItem* item : items_) {
    size.rwidth() += item->minimumSize().width();
    size.setHeight(std::max(size.height(), item->sizeHint().height()));
  }
  return size;
}

QList<int> CBandRowLayout::BandWidths(int rowWidth) const {
  QList<int> widths;
  int excess = -rowWidth + std::max(0, count() - 1) * spacing();
  for (const QLayoutItem* item : items_) {
    widths.append(item->sizeHint().width());
    excess += widths.back();
  }
  // The last band gives up its room first.
  for (int i = count() - 1; i >= 0 && excess > 0; --i) {
    // With hints of 200 and 100, minimums of 50, spacing 2 and a row of 240, the excess is 62: the
    // last band gives 50, the first 12, leaving 188 and 50.
    const int give = std::min(excess, std::max(0, widths[i] - items_[i]->minimumSize().width()));
    widths[i] -= give;
    excess -= give;
  }
  return widths;
}

void CBandRowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QList<int> widths = BandWidths(rect.width());
  int x = rect.x();
  for (int i = 0; i < count(); ++i) {
    items_[i]->setGeometry(QRect(x, rect.y(), widths[i], rect.height()));
    x += widths[i] + spacing();
  }
}
