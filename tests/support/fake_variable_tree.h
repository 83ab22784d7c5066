// An inspect tree for tests: records every inserted item; handles count up from 1 in insertion
// order (0 stays the root).
#pragma once

#include <string>
#include <vector>

#include "script/variable_tree.h"

class FakeInspectTree : public IInspectTree {
public:
  // One inserted item.
  struct Item {
    InspectItem parent;
    std::wstring text;
    int image;
    std::wstring tip;
  };

  InspectItem InsertItem(const std::wstring& text, int image, int /*selectedImage*/, std::intptr_t /*data*/,
                         InspectItem parent) override {
    items.push_back({parent, text, image, {}});
    return items.size();
  }
  InspectItem InsertItemWithTip(const std::wstring& tip, const std::wstring& label, int image,
                                InspectItem parent) override {
    items.push_back({parent, label, image, tip});
    return items.size();
  }

  // The item a handle names.
  const Item& At(InspectItem handle) const { return items.at(handle - 1); }
  // The texts of the children of an item, in insertion order.
  std::vector<std::wstring> ChildTexts(InspectItem parent) const {
    std::vector<std::wstring> texts;
    for (const Item& item : items) {
      if (item.parent == parent) texts.push_back(item.text);
    }
    return texts;
  }

  std::vector<Item> items;
};
