/*
 * Resolves the file name and type, then encodes and writes the picture, turning either failure
 * into a message box and a false result.
 */
#include "scene/snapshot_file.h"

#include "platform/text/utf8.h"
#include "script/main_frame.h"

namespace {

void ShowSnapshotError(const std::wstring& text) {
  // Without a main frame the text is dropped, and the caller's false result is the sole sign of
  // failure.
  if (g_mainFrame) g_mainFrame->ShowMessageBox(L"Snapshot error", text);
}

}  // namespace

bool SaveSnapshotFile(const platform::Image& picture, const std::wstring& path, platform::ImageFileType filterType) {
  const platform::ImageFileName name = platform::ResolveImageFileName(platform::WideToUtf8(path), filterType);
  if (name.type == platform::ImageFileType::Unknown) {
    ShowSnapshotError(L"Unknown file type");
    return false;
  }
  std::string error;
  if (!platform::SaveImageFile(picture, name.path, name.type, platform::ImageEncodeOptions{}, &error)) {
    ShowSnapshotError(platform::Utf8ToWide(error));
    return false;
  }
  return true;
}
