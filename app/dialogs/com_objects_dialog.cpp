/*
 * Lists the ProgIDs that the D-Bus layer reports and copies the selected one as text. The
 * constructor connects the buttons and fills the list last, once sorting is on, so that added
 * items fall into order. The copy handler reads the list's state at the moment of the click.
 */
#include "app/dialogs/com_objects_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/com/dbus_dispatch.h"

CComObjectsDialog::CComObjectsDialog(QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), copyButton_(new QPushButton(QStringLiteral("Copy ProgID"), this)) {
  setWindowTitle(QStringLiteral("COM objects"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(copyButton_, &QPushButton::clicked, this, &CComObjectsDialog::OnCopyProgId);
  list_->setSortingEnabled(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list on the left, the buttons stacked at the top right.
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(copyButton_);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(516, 280);
  FillControlList();
}

void CComObjectsDialog::FillControlList() {
  // Cleared first so that a second call replaces the entries instead of doubling them.
  list_->clear();
  std::vector<std::wstring> progIds;
  platform::ComError error;
  // A failed listing keeps what it gathered and says nothing, as the list is only an aid.
  platform::CDBusDispatch::ListProgIds(progIds, error);
  for (const std::wstring& progId : progIds) list_->addItem(QString::fromStdWString(progId));
}

void CComObjectsDialog::OnCopyProgId() {
  const QListWidgetItem* item = list_->currentItem();
  // The current item can be unselected, for example after a Ctrl+click on it, so both conditions
  // are checked.
  if (item == nullptr || !item->isSelected()) return;
  QApplication::clipboard()->setText(item->text());
}
