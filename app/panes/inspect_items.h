// The inspect tree as the script thread fills it: a plain list of items (label, images, item data,
// tip, parent), built on the thread that walks the script objects and then handed whole to the
// user-interface thread, which makes the visible tree from it. No tree is shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/variable_tree.h"

class CInspectItems : public IInspectTree {
public:
  // One item; its handle is its place in the list + 1.
  struct Item {
    InspectItem parent = 0;  // 0: a top-level item
    std::wstring text;
    int image = 0;
    int selectedImage = 0;
    std::intptr_t data = 0;  // the tip id of an item inserted with a tip, else as given
    std::wstring tip;        // empty: none
  };

  // Refuses (0) a parent that is not an earlier item.
  InspectItem InsertItem(const std::wstring& text, int image, int selectedImage, std::intptr_t data,
                         InspectItem parent) override;
  // The item's data is its tip id: the number of items before it + 1. An empty tip is not kept.
  InspectItem InsertItemWithTip(const std::wstring& tip, const std::wstring& label, int image,
                                InspectItem parent) override;

  const std::vector<Item>& Items() const { return items_; }

private:
  std::vector<Item> items_;
};
