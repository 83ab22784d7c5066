// The frame's client: the document windows in an MDI area (sub-window mode, so Cascade and Tile
// arrange them) with a tab bar above it, one tab per document, that follows the active window
// and activates the window of the tab chosen. Document windows open maximised.
#pragma once

#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QTabBar;

class CMdiTabArea : public QWidget {
  Q_OBJECT

public:
  explicit CMdiTabArea(QWidget* parent = nullptr);

  // Adds a document window (its title is the tab's text) and shows it maximised and active.
  QMdiSubWindow* AddDocument(QWidget* document);
  // Closes every document window, each of which may refuse; true when none is left.
  bool CloseAllDocuments();
  QMdiArea* Area() const { return area_; }
  QTabBar* Tabs() const { return tabs_; }

private:
  int TabOf(const QMdiSubWindow* window) const;
  void RemoveTab(const QMdiSubWindow* window);

  QTabBar* tabs_;
  QMdiArea* area_;
};
