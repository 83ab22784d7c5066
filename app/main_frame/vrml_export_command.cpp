/*
 * Splits the export into asking for a path and writing to it, so the second step also works alone
 * with a path already known. Both give false on failure, and a cancelled dialog does so without a
 * message.
 */
#include "app/main_frame/vrml_export_command.h"

#include <QFile>
#include <QCursor>
#include <QGuiApplication>

#include "app/save_file_dialog.h"
#include "interp/execution_control.h"
#include "scene/vrml_export.h"
#include "script/main_frame.h"

std::wstring LastRunDocumentName(const CExecutionControl& control, IMainFrame& frame) {
  // A negative index means there is no run to name, so the frame is not asked.
  const std::int32_t index = control.LastRunFileIndex();
  return index < 0 ? std::wstring() : frame.GetFileName(index);
}

bool ExportVrmlCommand(QWidget* parent, CRootContext& root, const std::wstring& documentName) {
  const std::optional<SaveFileChoice> choice =
      AskSaveFileName(parent, QString(), QString(),
                      {{QStringLiteral("VRML Files (*.wrl)"), QStringLiteral("*.wrl"), QStringLiteral("wrl")},
                       {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*"), QString()}});
  if (!choice) return false;
  return ExportVrmlToFile(choice->path, root, documentName);
}

bool ExportVrmlToFile(const QString& path, CRootContext& root, const std::wstring& documentName) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const VrmlFileResult result = WriteVrmlFile(QFile::encodeName(path).toStdString(), documentName, root);
  // Override cursors stack, so this undoes the one set above, before the message box can open
  // under a wait cursor.
  QGuiApplication::restoreOverrideCursor();
  if (result == VrmlFileResult::Written) return true;
  if (g_mainFrame) g_mainFrame->ShowMessageBox(L"Orrikan", VrmlFileResultText(result));
  return false;
}
