/*
 * Appends items to a flat list in which a parent stands before its children, so one forward pass
 * can build the tree.
 */
#include "app/panes/inspect_items.h"

InspectItem CInspectItems::InsertItem(const std::wstring& text, int image, int selectedImage, std::intptr_t data,
                                      InspectItem parent) {
  if (parent > items_.size()) return 0;
  items_.push_back(Item{parent, text, image, selectedImage, data, {}});
  return items_.size();
}

InspectItem CInspectItems::InsertItemWithTip(const std::wstring& tip, const std::wstring& label, int image,
                                             InspectItem parent) {
  const auto id = static_cast<std::intptr_t>(items_.size() + 1);
  const InspectItem item = InsertItem(label, image, image, id, parent);
  // A refused insert adds nothing, so back() would be an older item or none.
  if (item != 0) items_.back().tip = tip;
  return item;
}
