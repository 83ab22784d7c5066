/*
 * Turns a format and its arguments into one tree item carrying data 0.
 */
#include "script/variable_tree.h"

InspectItem InsertFormattedItem(int image, IInspectTree& tree, InspectItem parent, std::wstring_view format,
                                std::initializer_list<FormatArg> args) {
  return tree.InsertItem(FormatText(format, args), image, image, 0, parent);
}
