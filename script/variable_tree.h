// The inspect pane's tree as the script objects fill it. The GUI's inspect view and test doubles
// implement it; values and objects only add items.
#pragma once

#include <cstdint>
#include <string>

#include "script/text_format.h"

// An item of the tree; 0 is the root (no parent) and also what a refused insertion returns.
using InspectItem = std::uintptr_t;

// Images of the inspect tree's image list.
inline constexpr int kInspectImageFunction = 1;
inline constexpr int kInspectImageValue = 2;
inline constexpr int kInspectImageClass = 3;
inline constexpr int kInspectImageArray = 5;
inline constexpr int kInspectImageEllipsis = 6;

class IInspectTree {
public:
  virtual ~IInspectTree() = default;

  // Inserts an item as the last child of parent; returns the new item, 0 when refused.
  virtual InspectItem InsertItem(const std::wstring& text, int image, int selectedImage, std::intptr_t data,
                                 InspectItem parent) = 0;
  // Inserts an item whose information tip is the given text (none when empty).
  virtual InspectItem InsertItemWithTip(const std::wstring& tip, const std::wstring& label, int image,
                                        InspectItem parent) = 0;
};

// Formats the label and inserts it under parent with the image as image and selected image.
InspectItem InsertFormattedItem(int image, IInspectTree& tree, InspectItem parent, std::wstring_view format,
                                std::initializer_list<FormatArg> args);
