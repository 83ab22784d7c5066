// The question for a file to save into: a save dialog with a list of file types, each of which may
// name the extension that a file name typed without one receives while that type is chosen. It
// asks before overwriting an existing file, under the name the file will really get.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

struct SaveFileFilter {
  QString text;     // "BMP image", or a text that names its pattern already: "AVI Files (*.avi)"
  QString pattern;  // "*.bmp"
  QString extension;  // given to a name without one while this type is chosen ("bmp"); empty: none
};

struct SaveFileChoice {
  QString path;
  int filter = 0;  // the chosen type's index
};

// Asks modally over parent; nothing when the user cancelled.
std::optional<SaveFileChoice> AskSaveFileName(QWidget* parent, const QString& caption, const QString& initialName,
                                              const std::vector<SaveFileFilter>& filters);

// The path with "." + extension appended when its file name has no "." at all ("name." keeps its
// empty extension) and extension is not empty.
QString WithDefaultExtension(const QString& path, const QString& extension);
