// The "Export VRML..." command: asks for a ".wrl" file and writes the world of the last run into it,
// named after the run's document. Failures are told in message boxes captioned "Orrikan".
#pragma once

#include <QString>
#include <string>

class CExecutionControl;
class CRootContext;
class IMainFrame;
class QWidget;

// The command number.
inline constexpr int kExportVrmlCommand = 218;

// The name of the last run's main document ("" before any run).
std::wstring LastRunDocumentName(const CExecutionControl& control, IMainFrame& frame);

// Asks for the file (dialog over parent; a name typed without extension gets ".wrl" while the
// VRML type is chosen) and exports; false when cancelled or failed.
bool ExportVrmlCommand(QWidget* parent, CRootContext& root, const std::wstring& documentName);

// The file step: writes the world into path under the wait cursor; a file that cannot be opened
// or written shows its box. True when the world was written whole.
bool ExportVrmlToFile(const QString& path, CRootContext& root, const std::wstring& documentName);
