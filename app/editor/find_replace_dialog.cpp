/*
 * Builds one set of widgets for both the Find and the Replace form and hides what the chosen form
 * lacks, so the getters work in either. The shared find state is read only in the constructor;
 * nothing here writes it. A button press just emits Requested, and the receiver then fetches the
 * texts and options through the getters.
 */
#include "app/editor/find_replace_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/editor/find_replace_state.h"

namespace {

// The texts the dialogs take, as the Windows dialogs did.
constexpr int kMaxTextLength = 127;

QLineEdit* TextEdit(const std::wstring& text, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdWString(text), parent);
  // Setting the limit also cuts a text that is already there: a selection of 200 characters
  // arrives in the field as its first 127.
  edit->setMaxLength(kMaxTextLength);
  return edit;
}

}  // namespace

CFindReplaceDialog::CFindReplaceDialog(QWidget* owner, bool findOnly, const std::wstring& findText)
    : QDialog(owner), findOnly_(findOnly) {
  // Closing only schedules the deletion, so a QPointer to the dialog may stay set until the event
  // loop runs. This is why OpenFindDialog clears the shared pointer itself after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(findOnly ? "Find" : "Replace");
  findEdit_ = TextEdit(findText, this);
  replaceEdit_ = TextEdit(g_findReplaceState.replaceText, this);
  wholeWord_ = new QCheckBox("Match &whole word only", this);
  matchCase_ = new QCheckBox("Match &case", this);
  up_ = new QRadioButton("&Up", this);
  down_ = new QRadioButton("&Down", this);
  wholeWord_->setChecked(g_findReplaceState.wholeWord);
  matchCase_->setChecked(g_findReplaceState.matchCase);
  (g_findReplaceState.down ? down_ : up_)->setChecked(true);
  // The order matters: BuildLayout places the widgets made above and creates the buttons, which
  // UpdateButtons then dereferences. The direct call covers the initial find text, set before
  // textChanged was connected.
  BuildLayout();
  UpdateButtons();
  connect(findEdit_, &QLineEdit::textChanged, this, &CFindReplaceDialog::UpdateButtons);
}

std::wstring CFindReplaceDialog::FindText() const { return findEdit_->text().toStdWString(); }
std::wstring CFindReplaceDialog::ReplaceText() const { return replaceEdit_->text().toStdWString(); }
bool CFindReplaceDialog::MatchCase() const { return matchCase_->isChecked(); }
bool CFindReplaceDialog::WholeWord() const { return wholeWord_->isChecked(); }
// The Replace form may hold a checked but hidden Up button, so the radio state counts only in the
// Find form. With a shared direction of up, Replace still reports down.
bool CFindReplaceDialog::Down() const { return !findOnly_ || down_->isChecked(); }

void CFindReplaceDialog::BuildLayout() {
  auto* fields = new QGridLayout;
  // A label shows its mnemonic (and takes Alt+letter to its field) only with a buddy.
  auto* findLabel = new QLabel("Fi&nd what:", this);
  findLabel->setBuddy(findEdit_);
  auto* replaceLabel = new QLabel("Re&place with:", this);
  replaceLabel->setBuddy(replaceEdit_);
  fields->addWidget(findLabel, 0, 0);
  fields->addWidget(findEdit_, 0, 1);
  fields->addWidget(replaceLabel, 1, 0);
  fields->addWidget(replaceEdit_, 1, 1);
  fields->addWidget(wholeWord_, 2, 0, 1, 2);
  fields->addWidget(matchCase_, 3, 0, 1, 2);
  auto* direction = new QGroupBox("Direction", this);
  auto* directionLayout = new QHBoxLayout(direction);
  // Adding the radio buttons to this layout makes the group box their parent, so hiding the box
  // hides them too.
  directionLayout->addWidget(up_);
  directionLayout->addWidget(down_);
  fields->addWidget(direction, 4, 0, 1, 2);
  // Only the Find dialog has a direction; only the Replace dialog a replacement.
  fields->itemAtPosition(1, 0)->widget()->setVisible(!findOnly_);
  replaceEdit_->setVisible(!findOnly_);
  direction->setVisible(findOnly_);

  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  // Buttons with ActionRole trigger neither accepted nor rejected, so the dialog stays open after
  // a search. Cancel raises rejected and ends in close(), which sets off the deletion.
  findNext_ = buttons->addButton("&Find Next", QDialogButtonBox::ActionRole);
  replace_ = buttons->addButton("&Replace", QDialogButtonBox::ActionRole);
  replaceAll_ = buttons->addButton("Replace &All", QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  replace_->setVisible(!findOnly_);
  replaceAll_->setVisible(!findOnly_);
  findNext_->setDefault(true);
  connect(findNext_, &QPushButton::clicked, this, [this] { emit Requested(Request::FindNext); });
  connect(replace_, &QPushButton::clicked, this, [this] { emit Requested(Request::Replace); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { emit Requested(Request::ReplaceAll); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
}

// Nothing to search for: the buttons wait for a text.
void CFindReplaceDialog::UpdateButtons() {
  // Only the find text counts; an empty replacement is valid and deletes the match.
  const bool hasText = !findEdit_->text().isEmpty();
  for (QPushButton* button : {findNext_, replace_, replaceAll_}) button->setEnabled(hasText);
}
