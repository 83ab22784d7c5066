// The main frame's commands as data: the menu bar's popups with their items, ids, texts and keys,
// the keys without a menu item, the main tool bar's row and the status bar's panes.
#pragma once

#include <vector>

// Command ids the frame itself refers to.
namespace cmd {
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kClose = 57602;
inline constexpr int kSave = 57603;
inline constexpr int kSaveAs = 57604;
inline constexpr int kSaveAll = 229;
inline constexpr int kCloseAll = 230;
inline constexpr int kPickRgb = 214;
inline constexpr int kStart = 220;
inline constexpr int kToggleBreakpoint = 223;
inline constexpr int kStep = 224;
inline constexpr int kStepToCursor = 225;
inline constexpr int kRemoveAllBreakpoints = 226;
inline constexpr int kRecentFileFirst = 57616;
inline constexpr int kRecentFileLast = 57631;
inline constexpr int kExit = 57665;
inline constexpr int kCascade = 57650;
inline constexpr int kTile = 57651;
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kPaneFirst = 10000;  // 10000 + pane index shows or hides the pane
inline constexpr int kGraphsEmpty = 32786;
inline constexpr int kSettings = 232;
}  // namespace cmd

// One entry of a popup: a command (id > 0), a separator (id 0) or a submenu (id < 0, its items
// follow in `submenu`).
struct MenuItem {
  int id;
  const char* text;
  // The keys, Qt's portable notation separated by "; " (null: none).
  const char* keys = nullptr;
  std::vector<MenuItem> submenu = {};
  bool disabled = false;
};
inline constexpr int kSeparator = 0;
inline constexpr int kSubmenu = -1;

struct MenuPopup {
  const char* title;
  std::vector<MenuItem> items;
};

// The menu bar, popup by popup in order.
const std::vector<MenuPopup>& MainMenu();
// Commands reached only through their keys.
const std::vector<MenuItem>& KeyOnlyCommands();
// The main tool bar's commands in order, 0 for a separator.
const std::vector<int>& MainToolBarRow();
// The status-bar panes after the prompt pane: each one's widest text, which sets its width.
const std::vector<const char*>& StatusPaneSamples();
// A command's string-table text: the status-bar prompt, a line feed and the tool tip; null for a
// command without one.
const char* CommandPrompt(int id);
