/*
 * Binds the frame's menu actions to dialogs and help pages, and does the work behind the render
 * size and mesh information commands. The connections use the frame as context object, so they end
 * with it. The active window, the render view and the focused editor are looked up only when an
 * action fires, not when it is connected. The two commands with a result act only after their
 * dialog was accepted: one hands a size to the callback, the other writes text to the output pane.
 */
#include "app/dialogs/dialog_commands.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>

#include "app/dialogs/about_dlg.h"
#include "app/dialogs/com_objects_dialog.h"
#include "app/dialogs/dialog_owner.h"
#include "app/editor/editor_ctrl.h"
#include "app/help/help_system.h"
#include "app/main_frame/main_frame.h"
#include "app/render/render_frame.h"
#include "app/render/render_size_dialog.h"
#include "app/render/render_view_widget.h"
#include "scene/mesh_importer.h"
#include "script/error.h"

namespace {

// The editor that holds the focus (the focus may sit on one of its parts), else null.
CEditorCtrl* FocusedEditor() {
  // Climbs from the focused widget and stops at the first window, after testing it too. An editor
  // that is merely the parent of a separate dialog is therefore not taken for the focused one.
  for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
    if (auto* editor = qobject_cast<CEditorCtrl*>(widget)) return editor;
    if (widget->isWindow()) break;
  }
  return nullptr;
}

// A focused editor looks its selected text up itself; otherwise the page opens at its start.
void ConnectHelpLookup(CMainFrame& frame, int command, void (CEditorCtrl::*lookUp)(),
                       void (*showAtStart)(const std::wstring&)) {
  // Both pointers are captured by value, as the connection outlives this call.
  QObject::connect(frame.Command(command), &QAction::triggered, &frame, [lookUp, showAtStart] {
    if (CEditorCtrl* editor = FocusedEditor()) {
      (editor->*lookUp)();
    } else {
      showAtStart({});
    }
  });
}

void ConnectHelpCommands(CMainFrame& frame) {
  QObject::connect(frame.Command(dialog_cmd::kHelpContents), &QAction::triggered, &frame, [] { ShowHelpContents(); });
  ConnectHelpLookup(frame, dialog_cmd::kHelpIndex, &CEditorCtrl::ShowHelpIndex, &ShowHelpIndexAt);
  ConnectHelpLookup(frame, dialog_cmd::kHelpSearch, &CEditorCtrl::ShowHelpSearch, &ShowHelpSearchFor);
  InstallEditorHelp();
}

}  // namespace

void ConnectDialogCommands(CMainFrame& frame, RenderClientSizer setRenderClientSize) {
  CMainFrame* self = &frame;
  QObject::connect(frame.Command(dialog_cmd::kRenderSize), &QAction::triggered, self, [self, setRenderClientSize] {
    CRenderFrame* render = self->RenderFrame();
    // Without a render frame the view is passed as null, and the command then returns before any
    // dialog opens.
    RunRenderSizeCommand(ActiveWindowOr(self), render != nullptr ? render->ViewWidget() : nullptr, setRenderClientSize);
  });
  QObject::connect(frame.Command(dialog_cmd::kMeshFileInfo), &QAction::triggered, self,
                   [self] { RunMeshFileInfoCommand(ActiveWindowOr(self), *self); });
  QObject::connect(frame.Command(dialog_cmd::kLookupComObjects), &QAction::triggered, self, [self] {
    CComObjectsDialog dialog(ActiveWindowOr(self));
    dialog.exec();
  });
  QObject::connect(frame.Command(dialog_cmd::kAbout), &QAction::triggered, self,
                   [self] { RunAboutBox(ActiveWindowOr(self)); });
  ConnectHelpCommands(frame);
}

void RunRenderSizeCommand(QWidget* parent, QWidget* view, const RenderClientSizer& setRenderClientSize) {
  if (view == nullptr) return;
  const QSize client = view->size();
  CRenderSizeDialog dialog(static_cast<std::uint32_t>(client.width()), static_cast<std::uint32_t>(client.height()),
                           parent);
  // An empty callback ends here as well as Cancel, since calling an empty std::function throws.
  if (dialog.exec() != QDialog::Accepted || !setRenderClientSize) return;
  setRenderClientSize(static_cast<int>(dialog.Width()), static_cast<int>(dialog.Height()));
}

std::wstring DescribeMeshFile(const std::wstring& path) {
  std::wstring text;
  try {
    // The importer and its plug-in live for this summary only.
    CMeshImporter importer;
    // If this throws, unwinding destroys the importer before the handler below runs.
    importer.DescribeFile(path, text);
  } catch (const CError& error) {
    // Replaces anything written to the text before the throw, so the result is a summary or a
    // message, not a mix. Exceptions of types other than CError pass on to the caller.
    text = error.GetMessage() + L"\r\n";
  }
  return text;
}

void RunMeshFileInfoCommand(QWidget* parent, IMainFrame& frame) {
  QFileDialog dialog(parent);
  // This mode lets the user pick one existing file, so the first entry below is the whole
  // selection.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters({QStringLiteral("3ds Files (*.3ds)"), QStringLiteral("dxf Files (*.dxf)"),
                         QStringLiteral("stl Files (*.stl)"), QStringLiteral("All Files (*.*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  frame.WriteOutput(kOutputPane, DescribeMeshFile(dialog.selectedFiles().constFirst().toStdWString()), false);
}
