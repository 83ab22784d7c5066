// The "Graphs/Canvas..." submenu of the View menu: one checkable item per graph or canvas pane,
// in pane order, or the single item "(empty)" while there is none. Graph and canvas panes
// fill it through the same function.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QMenu;

// The command id of the submenu's "(empty)" item, and of its k-th pane item (10004 + k).
inline constexpr int kPaneSubmenuEmpty = 32786;
inline constexpr int kPaneSubmenuFirst = 10004;

struct PaneMenuEntry {
  QString title;
  int command;  // the pane's show-or-hide command
};

// Replaces the submenu's items by the entries; each item carries its command as data, and a
// trigger calls onTrigger with it.
void FillPaneSubmenu(QMenu& menu, const std::vector<PaneMenuEntry>& entries, const std::function<void(int command)>& onTrigger);
