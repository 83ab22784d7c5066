#include "app/main_frame/command_table.h"

const std::vector<MenuPopup>& MainMenu() {
  static const std::vector<MenuPopup> menu = {
      {"&File",
       {{57600, "&New\tCtrl+N", "Ctrl+N"},
        {57601, "&Open...\tCtrl+O", "Ctrl+O"},
        {57602, "Close"},
        {230, "Close All"},
        {kSeparator, nullptr},
        {57603, "&Save\tCtrl+S", "Ctrl+S"},
        {57604, "Save &As..."},
        {229, "Save All"},
        {kSeparator, nullptr},
        {218, "Export VRML..."},
        {kSeparator, nullptr},
        {57607, "&Print...\tCtrl+P", "Ctrl+P"},
        {57609, "Print Pre&view"},
        {57606, "P&rint Setup..."},
        {kSeparator, nullptr},
        {kSubmenu, "Recent &Files", nullptr, {{cmd::kRecentFileFirst, "(empty)", nullptr, {}, true}}},
        {kSeparator, nullptr},
        {cmd::kExit, "E&xit"}}},
      {"&Edit",
       {{57643, "&Undo\tCtrl+Z", "Ctrl+Z; Alt+Backspace"},
        {57644, "&Redo\tCtrl+Y", "Ctrl+Y"},
        {kSeparator, nullptr},
        {57635, "Cu&t\tCtrl+X", "Ctrl+X; Shift+Del"},
        {57634, "&Copy\tCtrl+C", "Ctrl+C; Ctrl+Ins"},
        {57637, "&Paste\tCtrl+V", "Ctrl+V; Shift+Ins"},
        {kSeparator, nullptr},
        {57636, "&Find...\tCtrl+F", "Ctrl+F"},
        {57641, "&Replace...\tCtrl+H", "Ctrl+H"},
        {kSeparator, nullptr},
        {214, "Pick RGB(...)"}}},
      {"&Script",
       {{220, "&Start\tF5", "F5"},
        {224, "Step\tF8", "F8"},
        {225, "Step to &cursor\tF9", "F9"},
        {222, "&Pause\tF4", "F4"},
        {221, "S&top\tESC", "Esc"},
        {kSeparator, nullptr},
        {223, "Toggle breakpoint"},
        {226, "Remove all breakpoints"},
        {kSeparator, nullptr},
        {215, "Start Replay"},
        {217, "Pause Replay"},
        {216, "Stop Replay"}}},
      {"&Capture",
       {{4001, "Settings..."}, {4002, "Start"}, {4003, "Stop"}, {kSeparator, nullptr}, {4004, "Snapshot..."}}},
      {"&View",
       {{cmd::kToolBar, "&Toolbar"},
        {cmd::kStatusBar, "&Status Bar"},
        {cmd::kPaneFirst, "&Output Window"},
        {cmd::kPaneFirst + 1, "&Immediate Window"},
        {cmd::kPaneFirst + 2, "I&nspect Window"},
        {cmd::kPaneFirst + 3, "&Render Window"},
        {231, "Render size..."},
        {kSubmenu, "Graphs/Canvas...", nullptr, {{cmd::kGraphsEmpty, "(empty)"}}},
        {kSeparator, nullptr},
        {232, "&Settings..."},
        {kSeparator, nullptr},
        {233, "&Mesh File Info..."},
        {32811, "Lookup COM objects..."}}},
      {"&Window", {{cmd::kCascade, "&Cascade"}, {cmd::kTile, "&Tile"}}},
      {"&Help",
       {{32778, "&Contents..."},
        {57666, "&Index...\tF1", "F1"},
        {32779, "&Search..."},
        {kSeparator, nullptr},
        {57664, "&About Orrikan..."}}},
  };
  return menu;
}

const std::vector<MenuItem>& KeyOnlyCommands() {
  static const std::vector<MenuItem> commands = {
      {57642, nullptr, "Ctrl+A"},  // select all
      {57640, nullptr, "F3; Shift+F3"},
      {57680, nullptr, "F6"},
      {57681, nullptr, "Shift+F6"},
  };
  return commands;
}

const std::vector<int>& MainToolBarRow() {
  static const std::vector<int> row = {57600, 57601, 57603, 229, 0,   214, 0,   220, 222,
                                       221,   0,     223,   226, 224, 225, 0,   57666};
  return row;
}

const std::vector<const char*>& StatusPaneSamples() {
  static const std::vector<const char*> samples = {"t=0.0000e+000, dt=0.0000e+000", "REPLAY PAUSED",
                                                   "Ln 0000, Col 0000", "CAP", "NUM", "SCRL"};
  return samples;
}
