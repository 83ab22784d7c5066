// The render view's capture commands as the render frame and the main frame's Capture menu give
// them: the capture settings, start and stop of an AVI capture, and the snapshot with its question
// for an image file. Each runs on the user-interface thread.
#pragma once

#include <string>

class CRenderFrame;
class CRenderView;
class QWidget;

// The command numbers.
namespace render_cmd {
inline constexpr int kCaptureSettings = 4001;
inline constexpr int kStartCapture = 4002;
inline constexpr int kStopCapture = 4003;
inline constexpr int kSnapshot = 4004;
}  // namespace render_cmd

// Connects the view's capture seams to the frame: the settings dialog, the frame's title while
// capturing (also its dock's caption, when it is docked) and its capture flag.
void ConnectCaptureToFrame(CRenderView& view, CRenderFrame& frame);

// Runs the capture settings dialog modally over parent with that file and rate; true with both
// replaced when the user confirmed it.
bool AskCaptureSettings(QWidget* parent, std::wstring& file, int& framesPerSecond);

// A capture command (4001 to 4004) for the view, dialogs over parent; false for other numbers.
bool RunCaptureCommand(CRenderView& view, int command, QWidget* parent);

// The snapshot command: once the view has copied its next frame and let go of the capture buffer,
// asks for an image file (BMP, JPEG, GIF or PNG; a name without extension gets the chosen type's)
// and saves the picture there. False, after the view's box, when nothing can be captured.
bool TakeSnapshot(CRenderView& view, QWidget* parent);
