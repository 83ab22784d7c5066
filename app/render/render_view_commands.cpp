#include "app/render/render_view_commands.h"

#include <QDockWidget>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>

#include "app/dialogs/dialog_owner.h"
#include "app/render/capture_settings_dialog.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "app/save_file_dialog.h"
#include "scene/render_view.h"
#include "scene/snapshot_file.h"

namespace {

// The snapshot's file types in the dialog's order, with the type each saves as.
struct SnapshotType {
  const char* text;
  const char* extension;
  platform::ImageFileType type;
};
constexpr SnapshotType kSnapshotTypes[] = {
    {"BMP image", "bmp", platform::ImageFileType::Bmp},
    {"JPEG image", "jpg", platform::ImageFileType::Jpeg},
    {"GIF image", "gif", platform::ImageFileType::Gif},
    {"PNG image", "png", platform::ImageFileType::Png},
};

// Asks for the snapshot's file and saves the picture there.
void SaveSnapshotAs(QWidget* parent, const platform::Image& picture) {
  std::vector<SaveFileFilter> filters;
  for (const SnapshotType& type : kSnapshotTypes) {
    const QString extension = QString::fromLatin1(type.extension);
    filters.push_back({QString::fromLatin1(type.text), QStringLiteral("*.") + extension, extension});
  }
  const std::optional<SaveFileChoice> choice = AskSaveFileName(parent, QString(), QString(), filters);
  if (!choice) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  SaveSnapshotFile(picture, choice->path.toStdWString(), kSnapshotTypes[choice->filter].type);
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace

bool AskCaptureSettings(QWidget* parent, std::wstring& file, int& framesPerSecond) {
  CCaptureSettingsDialog dialog(file, framesPerSecond, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  file = dialog.File();
  framesPerSecond = dialog.FramesPerSecond();
  return true;
}

void ConnectCaptureToFrame(CRenderView& view, CRenderFrame& frame) {
  // Held as a widget and cast on use: a capture closed while the frame is being destroyed reaches
  // these handlers when the widget is no longer a render frame, and then they do nothing.
  QPointer<QWidget> guarded(&frame);
  const auto frameOf = [](const QPointer<QWidget>& widget) { return qobject_cast<CRenderFrame*>(widget.data()); };
  view.SetSettingsHandler([guarded, frameOf](std::wstring& file, int& framesPerSecond) {
    return AskCaptureSettings(ActiveWindowOr(frameOf(guarded)), file, framesPerSecond);
  });
  view.SetTitleHandler([guarded, frameOf](const std::wstring& title) {
    CRenderFrame* target = frameOf(guarded);
    if (!target) return;
    target->setWindowTitle(QString::fromStdWString(title));
    if (auto* dock = qobject_cast<QDockWidget*>(target->parentWidget())) dock->setWindowTitle(QString::fromStdWString(title));
  });
  view.SetCaptureStateHandler([guarded, frameOf](int flag) {
    if (CRenderFrame* target = frameOf(guarded)) target->SetCaptureFlag(flag);
  });
}

bool RunCaptureCommand(CRenderView& view, int command, QWidget* parent) {
  switch (command) {
    case render_cmd::kCaptureSettings: view.CaptureSettings(); return true;
    case render_cmd::kStartCapture: view.StartCapture(); return true;
    case render_cmd::kStopCapture: view.CloseCapture(); return true;
    case render_cmd::kSnapshot: TakeSnapshot(view, parent); return true;
    default: return false;
  }
}

bool TakeSnapshot(CRenderView& view, QWidget* parent) {
  // The question comes after the frame is copied out and the capture mutex released, so the
  // render thread can go on drawing (and copying) while the user chooses a name.
  QPointer<QWidget> guarded(parent);
  return view.RequestSnapshot([guarded](const platform::Image& picture) { SaveSnapshotAs(guarded.data(), picture); });
}
