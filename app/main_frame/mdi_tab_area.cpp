#include "app/main_frame/mdi_tab_area.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Each tab carries its window, so tabs and windows stay paired whatever the order of closing.
QMdiSubWindow* WindowOf(const QTabBar* tabs, int index) { return tabs->tabData(index).value<QMdiSubWindow*>(); }
}  // namespace

CMdiTabArea::CMdiTabArea(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)), area_(new QMdiArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(area_, 1);
  tabs_->setDocumentMode(true);
  tabs_->setExpanding(false);
  tabs_->hide();  // no documents, no tabs
  area_->setViewMode(QMdiArea::SubWindowView);
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    const int index = TabOf(window);
    if (index >= 0) tabs_->setCurrentIndex(index);
  });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (QMdiSubWindow* window = index >= 0 ? WindowOf(tabs_, index) : nullptr) area_->setActiveSubWindow(window);
  });
}

QMdiSubWindow* CMdiTabArea::AddDocument(QWidget* document) {
  QMdiSubWindow* window = area_->addSubWindow(document);
  window->setAttribute(Qt::WA_DeleteOnClose);
  const int index = tabs_->addTab(document->windowTitle());
  tabs_->setTabData(index, QVariant::fromValue(window));
  tabs_->show();
  // The tab bar is the context: windows that go after it (as the area's children do when this
  // widget is destroyed) find no tab to update.
  connect(document, &QWidget::windowTitleChanged, tabs_, [this, window](const QString& title) {
    const int at = TabOf(window);
    if (at >= 0) tabs_->setTabText(at, title);
  });
  connect(window, &QObject::destroyed, tabs_, [this, window] { RemoveTab(window); });
  window->showMaximized();
  area_->setActiveSubWindow(window);
  return window;
}

bool CMdiTabArea::CloseAllDocuments() {
  for (QMdiSubWindow* window : area_->subWindowList()) {
    // A closed window goes later (deleted on close); a refusing one stays and ends the round.
    if (!window->close()) return false;
  }
  return true;
}

int CMdiTabArea::TabOf(const QMdiSubWindow* window) const {
  for (int i = 0; i < tabs_->count(); ++i) {
    if (WindowOf(tabs_, i) == window) return i;
  }
  return -1;
}

void CMdiTabArea::RemoveTab(const QMdiSubWindow* window) {
  const int index = TabOf(window);
  if (index >= 0) tabs_->removeTab(index);
  tabs_->setVisible(tabs_->count() > 0);
}
