/*
 * Holds the constant tables from which the frame builds its menus, tool bar, status panes and
 * prompts. The command id ties them together: the frame makes one action per command from MainMenu
 * and KeyOnlyCommands, gives it its CommandPrompt text, and then looks the actions up by id for
 * the tool bar and the signal connections. The menus must therefore be built before the tool bar.
 * The vectors are function-local statics, filled on the first call and handed out by reference, so
 * callers share one copy.
 */
#include "app/main_frame/command_table.h"

// The order here is the order on screen. An id should appear only once across this table and
// KeyOnlyCommands: the frame stores its actions with emplace, so a second entry would get an
// action that Command(id) doesn't find. Removing an item that the frame connects or puts on the
// tool bar leaves a null action there, which is used without a check.
const std::vector<MenuPopup>& MainMenu() {
  // The part of a text after the tab is only what the menu displays; the shortcut itself comes
  // from the third field, so both must change together. The frame recognises the recent-files and
  // graphs submenus by the id of their first entry. It creates the recent-files placeholder as a
  // disabled action but skips the graphs one, whose items are made elsewhere. The offsets from
  // kPaneFirst are indices into the frame's docks, so their order must match the panes.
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

// The null text is allowed because the frame creates these actions without a menu and doesn't read
// it. They are added to the frame itself, which makes their keys work. In "F3; Shift+F3" both keys
// trigger the same action.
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
  // Each nonzero id needs an action from the menu or key-only table, because the tool bar uses the
  // result of Command(id) unchecked. It also needs an entry in ToolIcon, or its button gets an
  // empty icon.
  static const std::vector<int> row = {57600, 57601, 57603, 229, 0,   214, 0,   220, 222,
                                       221,   0,     223,   226, 224, 225, 0,   57666};
  return row;
}

// The position matters as well as the width: the frame writes the simulation time, the run status
// and the caret position into the first three panes by index. Each minimum width is the sample's
// width in the pane's font plus 8 pixels.
const std::vector<const char*>& StatusPaneSamples() {
  static const std::vector<const char*> samples = {"t=0.0000e+000, dt=0.0000e+000", "REPLAY PAUSED",
                                                   "Ln 0000, Col 0000", "CAP", "NUM", "SCRL"};
  return samples;
}

// The frame splits the result at the line feed: for 220, "Start or continue parsing script"
// becomes the status tip and "Start/Continue" the tool tip. The pointer refers to a string
// literal, so it stays valid and must not be freed.
const char* CommandPrompt(int id) {
  struct Prompt {
    int id;
    const char* text;
  };
  static const Prompt prompts[] = {
      {57600, "Create a new script\nNew"},
      {57601, "Open an existing script\nOpen"},
      {57602, "Close the active script\nClose"},
      {230, "Close all scripts\nClose All"},
      {57603, "Save the active script\nSave"},
      {57604, "Save the active script under a new name\nSave As"},
      {229, "Save all modified scripts\nSave All"},
      {218, "Export scene as VRML file\nVRML export"},
      {57607, "Print the active script\nPrint"},
      {57609, "Show the printed pages of the active script\nPrint Preview"},
      {57606, "Change the printer and its options\nPrint Setup"},
      {57665, "Quit the program; asks to save modified scripts\nExit"},
      {57643, "Undo the last change\nUndo"},
      {57644, "Redo the change last undone\nRedo"},
      {57635, "Cut the selection to the clipboard\nCut"},
      {57634, "Copy the selection to the clipboard\nCopy"},
      {57637, "Insert the clipboard's contents\nPaste"},
      {57636, "Find text\nFind"},
      {57641, "Replace text by other text\nReplace"},
      {214, "Pick a colour and insert it as RGB(...)\nPick RGB"},
      {220, "Start or continue parsing script\nStart/Continue"},
      {224, "Execute the next statement\nStep"},
      {225, "Run to the line of the cursor\nStep to cursor"},
      {222, "Pause the running script\nPause"},
      {221, "Stop the running script\nStop"},
      {223, "Set or remove a breakpoint at the current line\nToggle breakpoint"},
      {226, "Remove all breakpoints of the script\nRemove all breakpoints"},
      {215, "Replay the recorded motion\nStart Replay"},
      {217, "Pause the replay\nPause Replay"},
      {216, "Stop the replay\nStop Replay"},
      {4001, "Choose the capture file and frame rate\nCapture settings"},
      {4002, "Start capturing render output\nStart capture"},
      {4003, "Stop capturing render output\nStop capture"},
      {4004, "Take a snapshot of current screen\nSnapshot"},
      {cmd::kToolBar, "Show or hide the tool bar\nToggle Toolbar"},
      {cmd::kStatusBar, "Show or hide the status bar\nToggle Status Bar"},
      {cmd::kPaneFirst, "Show or hide the output window\nOutput Window"},
      {cmd::kPaneFirst + 1, "Show or hide the immediate window\nImmediate Window"},
      {cmd::kPaneFirst + 2, "Show or hide the inspect window\nInspect Window"},
      {cmd::kPaneFirst + 3, "Show or hide the render window\nRender Window"},
      {231, "Set the size of the render view\nRender size"},
      {232, "Change the editor and program settings\nSettings"},
      {233, "Show what a mesh file holds\nMesh File Info"},
      {32811, "List installed COM objects\nList COM objects"},
      {cmd::kCascade, "Arrange the windows so that they overlap\nCascade"},
      {cmd::kTile, "Arrange the windows side by side\nTile"},
      {32778, "Show the help contents\nHelp Contents"},
      {57666, "Show the help index\nHelp Index"},
      {32779, "Search the help\nHelp Search"},
      {57664, "Show the program's version and copyright\nAbout"},
  };
  // A linear search, so the entries need no sorting and the first match wins.
  for (const Prompt& prompt : prompts) {
    if (prompt.id == id) return prompt.text;
  }
  // This is the normal result for the key-only commands and the "(empty)" placeholders; the frame
  // then uses the action's own text as its tool tip.
  return nullptr;
}
