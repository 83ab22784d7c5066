// The main frame's commands that run a dialog and apply its result, and the Help menu: render
// size, mesh file information, the automation objects list, the about box and the help pages.
#pragma once

#include <functional>
#include <string>

class CMainFrame;
class IMainFrame;
class QWidget;

namespace dialog_cmd {
inline constexpr int kRenderSize = 231;
inline constexpr int kMeshFileInfo = 233;
inline constexpr int kLookupComObjects = 32811;
inline constexpr int kAbout = 57664;
inline constexpr int kHelpContents = 32778;
inline constexpr int kHelpIndex = 57666;
inline constexpr int kHelpSearch = 32779;
}  // namespace dialog_cmd

// Makes the render view's client area cx × cy pixels.
using RenderClientSizer = std::function<void(int cx, int cy)>;

// Connects the commands to the frame's actions and installs the editors' help.
void ConnectDialogCommands(CMainFrame& frame, RenderClientSizer setRenderClientSize);

// "Render size...": the dialog preset with the view's client size; OK hands the new size on.
// Nothing without the view.
void RunRenderSizeCommand(QWidget* parent, QWidget* view, const RenderClientSizer& setRenderClientSize);

// The summary of a mesh file by its plug-in, or the error's message (with its line end) when the
// file cannot be described; the plug-in is unloaded before this returns.
std::wstring DescribeMeshFile(const std::wstring& path);
// "Mesh File Info...": asks for a mesh file and appends its summary to the output pane.
void RunMeshFileInfoCommand(QWidget* parent, IMainFrame& frame);

