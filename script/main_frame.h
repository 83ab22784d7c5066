// What the script object model needs of the application shell: the file-index map that names
// source documents, the output pane, and a message box. The GUI's main frame and the headless
// script host each provide one; scripts run without any window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/text_format.h"

// Reserved file indexes: text typed into the immediate pane, text evaluated for an external
// client; script documents get indexes from kFirstDocumentFileIndex on.
inline constexpr std::int32_t kImmediateFileIndex = 1;
inline constexpr std::int32_t kExternalFileIndex = 2;
inline constexpr std::int32_t kFirstDocumentFileIndex = 10;

// The panes that WriteOutput reaches.
inline constexpr int kOutputPane = 0;
inline constexpr int kImmediatePane = 1;

class CCanvasData;
class CGraphData;

class IMainFrame {
public:
  virtual ~IMainFrame() = default;

  // The index mapped to a document name (exact, case-sensitive), entering a new one when needed.
  virtual std::int32_t GetFileIndex(const std::wstring& documentName) = 0;
  // The document name of an index; the empty text for an index that is not mapped.
  virtual std::wstring GetFileName(std::int32_t fileIndex) = 0;
  // Appends a text to the output pane (0) or the immediate pane (1) from any thread; other pane
  // numbers do nothing.
  virtual void WriteOutput(int pane, const std::wstring& text, bool clearFirst) = 0;
  // Appends a script's printed text to the output pane. A host may hold it back for a short while
  // to show many prints at once; any other write of the output pane shows it first, in order.
  virtual void PrintOutput(const std::wstring& text) { WriteOutput(kOutputPane, text, false); }
  // Shows held-back printed text as soon as the user-interface thread gets to it: the script is
  // about to pause or wait. Any thread.
  virtual void FlushOutput() {}
  // Shows a modal message with an OK button (caption, text).
  virtual void ShowMessageBox(const std::wstring& caption, const std::wstring& text) = 0;

  // --- Graph panes. Any thread; none waits for the user-interface thread ---
  // Asks for a pane with that title that draws the data; true when one will show it. A frame
  // without windows answers false, and the graph then samples nothing.
  virtual bool AddGraphPane(const std::wstring& /*title*/, std::shared_ptr<CGraphData> /*data*/) { return false; }
  // The graph of that data is gone: its pane closes (nothing when it has none).
  virtual void RemoveGraphPane(const std::shared_ptr<CGraphData>& /*data*/) {}
  // Repaints the graph panes (after a frame was drawn).
  virtual void RepaintGraphPanes() {}

  // --- Canvas panes. Any thread; none waits for the user-interface thread ---
  // Asks for a pane titled and coloured as the data says; true when one will show it. A frame
  // without windows answers false.
  virtual bool AddCanvasPane(std::shared_ptr<CCanvasData> /*data*/) { return false; }
  // The canvas of that data is gone: its pane closes (nothing when it has none).
  virtual void RemoveCanvasPane(const std::shared_ptr<CCanvasData>& /*data*/) {}
};

// The single main frame, or null (then file names are empty and output is dropped).
extern IMainFrame* g_mainFrame;

// Writes a numbered message (a warning or the end-of-run line) to the output pane, formatted with
// the arguments and framed by line ends before and after.
void OutputMessage(int number, std::initializer_list<FormatArg> args);
template <class... Args>
void OutputMessageOf(int number, const Args&... args) {
  OutputMessage(number, {FormatArg(args)...});
}
