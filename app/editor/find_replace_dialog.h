// The modeless Find and Replace dialogs of the editors. The dialog only collects the texts and
// options; the editor that opened it does the searching when a button asks for it.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFindReplaceDialog : public QDialog {
  Q_OBJECT

public:
  // What a button asks the editor to do.
  enum class Request { FindNext, Replace, ReplaceAll };

  // The Find dialog (findOnly) or the Replace dialog, filled from the shared find state and the
  // given find text; deleted when it closes.
  CFindReplaceDialog(QWidget* owner, bool findOnly, const std::wstring& findText);

  bool IsFindOnly() const { return findOnly_; }
  std::wstring FindText() const;
  std::wstring ReplaceText() const;
  bool MatchCase() const;
  bool WholeWord() const;
  // The Replace dialog always searches down.
  bool Down() const;

  // The buttons, for the tests that press them.
  QPushButton* FindNextButton() const { return findNext_; }
  QPushButton* ReplaceButton() const { return replace_; }
  QPushButton* ReplaceAllButton() const { return replaceAll_; }
  QLineEdit* FindEdit() const { return findEdit_; }
  QLineEdit* ReplaceEdit() const { return replaceEdit_; }

signals:
  void Requested(CFindReplaceDialog::Request request);

private:
  void BuildLayout();
  void UpdateButtons();

  bool findOnly_;
  QLineEdit* findEdit_ = nullptr;
  QLineEdit* replaceEdit_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QRadioButton* up_ = nullptr;
  QRadioButton* down_ = nullptr;
  QPushButton* findNext_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
};
