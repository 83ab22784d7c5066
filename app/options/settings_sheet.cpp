/*
 * Shows the two settings pages as tabs of one modal dialog and, after OK, stores their values and
 * passes them to the caller's editors. The pages hold the edits, so no setting is written until
 * exec has returned Accepted. Both a change of page and OK go through the editor page's
 * ReadTabSize, and a false answer brings that page back.
 */
#include "app/options/settings_sheet.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dialogs/dialog_owner.h"
#include "app/editor/script_view.h"
#include "app/editor/syntax_categories.h"
#include "app/options/editor_settings_page.h"
#include "app/options/syntax_color_page.h"

namespace {

// Gives every editor the stored font and tab size and the program's colours: the panes first,
// then the script views, then the panes again with the tab size too.
void ApplyEditorSettings(const SettingsTargets& targets, const platform::LogFont& font, int tabSize) {
  for (CEditorCtrl* pane : {targets.output, targets.immediate}) {
    if (pane != nullptr) pane->SetEditorFont(font);
  }
  // Unlike the panes, the views are not tested for null, so the list must hold none.
  for (CScriptView* view : targets.views) {
    view->SetEditorFont(font);
    view->SetTabSize(tabSize);
    view->RecolourAll();
  }
  for (CEditorCtrl* pane : {targets.output, targets.immediate}) {
    if (pane == nullptr) continue;
    pane->SetEditorFont(font);
    pane->SetTabSize(tabSize);
  }
}

}  // namespace

CSettingsSheet::CSettingsSheet(QWidget* parent)
    : QDialog(parent),
      pages_(new QTabWidget(this)),
      editorPage_(new CEditorSettingsPage(this)),
      colorPage_(new CSyntaxColorPage(this)) {
  setWindowTitle(QStringLiteral("Orrikan Settings"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  pages_->addTab(editorPage_, editorPage_->windowTitle());
  pages_->addTab(colorPage_, colorPage_->windowTitle());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsSheet::reject);
  // Connected after the tabs are added, so the first tab's becoming current does not reach
  // OnPageChanged; currentPage_ already starts at 0, its index.
  connect(pages_, &QTabWidget::currentChanged, this, &CSettingsSheet::OnPageChanged);
}

void CSettingsSheet::OnPageChanged(int index) {
  const int editorIndex = pages_->indexOf(editorPage_);
  // The signal names only the new page, so currentPage_ tells which one was left. With bad text, a
  // change from 0 to 1 sets 0 again; the nested call has index equal to editorIndex and so does
  // not read, or beep, twice.
  if (currentPage_ == editorIndex && index != editorIndex && !editorPage_->ReadTabSize()) {
    // Back to the page at fault; the change back comes here again as a change to it.
    pages_->setCurrentIndex(editorIndex);
    editorPage_->TabSizeEdit()->setFocus();
    return;
  }
  currentPage_ = index;
}

void CSettingsSheet::accept() {
  if (!editorPage_->ReadTabSize()) {
    pages_->setCurrentWidget(editorPage_);
    editorPage_->TabSizeEdit()->setFocus();
    return;
  }
  QDialog::accept();
}

bool RunSettingsSheet(QWidget* parent, const std::function<SettingsTargets()>& targets) {
  CSettingsSheet sheet(ActiveWindowOr(parent));
  if (sheet.exec() != QDialog::Accepted) return false;
  const CEditorSettingsPage& editor = *sheet.EditorPage();
  // The sheet is closed but still alive here, so its pages can be read.
  SaveEditorSettings(editor);
  SaveSyntaxColors(sheet.ColorPage()->Categories());
  ApplyEditorSettings(targets(), editor.LogFont(), editor.TabSize());
  return true;
}
