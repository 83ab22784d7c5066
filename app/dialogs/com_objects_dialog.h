// The "COM objects" dialog: the automation objects the session bus knows (owned or startable),
// sorted, so that the user can copy one's ProgID for a createObject call. A bus that cannot be
// asked leaves the list empty without a message; the dialog still opens.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

class CComObjectsDialog : public QDialog {
  Q_OBJECT

public:
  explicit CComObjectsDialog(QWidget* parent = nullptr);

  // Fills the list anew from the bus.
  void FillControlList();
  // Puts the selected item's ProgID on the clipboard; nothing without a selection.
  void OnCopyProgId();

  QListWidget* List() const { return list_; }
  QPushButton* CopyButton() const { return copyButton_; }

private:
  QListWidget* list_;
  QPushButton* copyButton_;
};
