// Saving a snapshot of the render view as an image file, its type chosen by the name's extension.
#pragma once

#include <string>

#include "platform/image/image.h"
#include "platform/image/image_encoder.h"

// Saves the picture under `path` (a name without extension gets the extension of `filterType`,
// the type of the save dialog's chosen filter). An unknown type shows "Unknown file type", a
// failed save the encoder's text, both in a "Snapshot error" box; false then.
bool SaveSnapshotFile(const platform::Image& picture, const std::wstring& path, platform::ImageFileType filterType);
