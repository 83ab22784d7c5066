#include "app/panes/inspect_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

#include "app/glyph_icon.h"

std::vector<QIcon> InspectImages() {
  // One picture per item kind; the indexes are the ones the script objects choose.
  struct Picture {
    GlyphShape shape;
    QColor fill;
    const char* letter;
  };
  static const Picture kPictures[kInspectImageCount] = {
      {GlyphShape::Square, QColor(70, 130, 200), ""},     // 0 placed object
      {GlyphShape::Diamond, QColor(150, 80, 190), "f"},   // 1 function, method
      {GlyphShape::Circle, QColor(60, 160, 90), ""},      // 2 name = value
      {GlyphShape::Square, QColor(200, 140, 40), "C"},    // 3 class
      {GlyphShape::Square, QColor(120, 120, 120), "O"},   // 4 object
      {GlyphShape::Bar, QColor(60, 160, 160), ""},        // 5 array element
      {GlyphShape::Bar, QColor(170, 170, 170), "..."},    // 6 the rest of a long array
      {GlyphShape::Square, QColor(40, 90, 160), "G"},     // 7 graph, canvas, scene, simulator
      {GlyphShape::Triangle, QColor(210, 190, 60), ""},   // 8 light
      {GlyphShape::Circle, QColor(220, 70, 70), "c"},     // 9 color
      {GlyphShape::Square, QColor(110, 90, 70), "m"},     // 10 mechanics
      {GlyphShape::Diamond, QColor(60, 120, 60), "s"},    // 11 State
      {GlyphShape::Bar, QColor(90, 110, 190), ""},        // 12 dimension
      {GlyphShape::Triangle, QColor(220, 120, 40), "e"},  // 13 events
  };
  std::vector<QIcon> images;
  for (const Picture& picture : kPictures)
    images.emplace_back(GlyphIcon(picture.shape, picture.fill, QString::fromLatin1(picture.letter)));
  return images;
}

CInspectView::CInspectView(QWidget* parent) : QTreeWidget(parent), images_(InspectImages()) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setIconSize(QSize(kGlyphSize, kGlyphSize));
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Items leave the pane as text; nothing is dropped onto it.
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
}

void CInspectView::Refresh(const std::function<void(IInspectTree&)>& fill, const Post& post) {
  auto items = std::make_shared<CInspectItems>();
  fill(*items);
  // The pane may go (the program closing) before the rebuild runs.
  post([view = QPointer<CInspectView>(this), items] {
    if (view) view->Rebuild(*items);
  });
}

void CInspectView::Rebuild(const CInspectItems& items) {
  setUpdatesEnabled(false);
  // Tips go with their items, so a tip never belongs to an item of an earlier build.
  clear();
  std::vector<QTreeWidgetItem*> made;
  made.reserve(items.Items().size());
  for (const CInspectItems::Item& item : items.Items()) {
    auto* node = item.parent == 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(made[item.parent - 1]);
    node->setText(0, QString::fromStdWString(item.text));
    if (item.image >= 0 && item.image < kInspectImageCount) node->setIcon(0, images_[item.image]);
    node->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(item.data));
    if (!item.tip.empty()) node->setToolTip(0, QString::fromStdWString(item.tip));
    made.push_back(node);
  }
  setUpdatesEnabled(true);
}

void CInspectView::CopySelectedItem() {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return;
  QGuiApplication::clipboard()->setText(selected.front()->text(0));
}

void CInspectView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelectedItem();
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

std::unique_ptr<QMimeData> CInspectView::DragData(const QTreeWidgetItem* item) const {
  auto dragged = std::make_unique<QMimeData>();
  if (item != nullptr) dragged->setText(item->text(0));
  return dragged;
}

QMimeData* CInspectView::mimeData(const QList<QTreeWidgetItem*>& items) const {
  if (items.isEmpty()) return nullptr;
  return DragData(items.front()).release();
}

QStringList CInspectView::mimeTypes() const { return {QStringLiteral("text/plain")}; }
