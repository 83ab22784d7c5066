// The "Orrikan Settings" sheet of the settings command: the "Editor Settings" and "Syntax
// coloring" pages under OK and Cancel. OK stores both pages and hands the new font, tab size and
// colours to every editor at once; Cancel leaves the settings and the editors as they were.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class CEditorCtrl;
class CEditorSettingsPage;
class CScriptView;
class CSyntaxColorPage;
class QTabWidget;

class CSettingsSheet : public QDialog {
  Q_OBJECT

public:
  explicit CSettingsSheet(QWidget* parent = nullptr);

  CEditorSettingsPage* EditorPage() const { return editorPage_; }
  CSyntaxColorPage* ColorPage() const { return colorPage_; }
  QTabWidget* Pages() const { return pages_; }

  // OK: closes only when the editor page's tab size reads; else that page stays in front.
  void accept() override;

private:
  // Leaving the editor page reads its tab size; one that does not read keeps the page in front.
  void OnPageChanged(int index);

  QTabWidget* pages_;
  CEditorSettingsPage* editorPage_;
  CSyntaxColorPage* colorPage_;
  int currentPage_ = 0;
};

// The editors that take the new settings after OK; the panes may be null.
struct SettingsTargets {
  CEditorCtrl* output = nullptr;
  CEditorCtrl* immediate = nullptr;
  std::vector<CScriptView*> views;
};

// Runs the sheet modally over the active window (else the parent). OK stores the editor settings
// and the syntax colours, then gives the targets (asked for after the sheet closed) the new font,
// tab size and colours; true then. Cancel changes nothing.
bool RunSettingsSheet(QWidget* parent, const std::function<SettingsTargets()>& targets);
