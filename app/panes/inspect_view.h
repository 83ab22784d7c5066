// The inspect pane: the live variables and objects of the script as a tree. The script thread
// fills a CInspectItems list (Refresh); the user-interface thread then rebuilds the tree from it,
// so the tree itself is only ever touched there. Items carry one of 14 images and, when inserted
// with one, an information tip; Ctrl+C copies the selected item's text and an item drags out of
// the pane as plain text.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/panes/inspect_items.h"

class QMimeData;

// The number of images items may choose from.
inline constexpr int kInspectImageCount = 14;
// The 14 images, index 0 to 13.
std::vector<QIcon> InspectImages();

class CInspectView : public QTreeWidget {
  Q_OBJECT

public:
  // Runs work later on the user-interface thread.
  using Post = std::function<void(std::function<void()>)>;

  explicit CInspectView(QWidget* parent = nullptr);

  // Any thread: fill builds the items on the calling thread; the rebuild is posted (done at once
  // only when the pane is gone by then: then nothing happens).
  void Refresh(const std::function<void(IInspectTree&)>& fill, const Post& post);
  // User-interface thread: empties the tree and makes it from the items.
  void Rebuild(const CInspectItems& items);

  // Copies the selected item's text to the clipboard; nothing without a selection.
  void CopySelectedItem();
  // The data an item drags out with: its whole text as plain text.
  std::unique_ptr<QMimeData> DragData(const QTreeWidgetItem* item) const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
  const std::vector<QIcon> images_;
};
