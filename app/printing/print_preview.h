// The print preview inside the main frame: while it lives, a zooming preview of the pages takes
// the place of the document windows (which stay open, hidden), the menu bar shows the preview's
// "&Preview" and "&Zoom" menus instead of the frame's, and the preview tool bar replaces the main
// tool bar. Destroying it puts the frame back as it was.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <vector>

class CMainFrame;
class QAction;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class QWidget;

// The frame's print commands, which the preview offers too, and the preview's own command ids.
namespace cmd {
inline constexpr int kFilePageSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kPreviewPrevPage = 133;
inline constexpr int kPreviewNextPage = 134;
inline constexpr int kPreviewClose = 135;
inline constexpr int kPreviewZoomIn = 32788;
inline constexpr int kPreviewZoomOut = 32789;
}  // namespace cmd

class CPrintPreview : public QObject {
  Q_OBJECT

public:
  // The zoom the preview opens with, and its limits.
  static constexpr double kStartZoom = 1.0;
  static constexpr double kMaxZoom = 4.0;
  static constexpr double kMinZoom = 0.5;

  // Shows pages 0 to lastPage, each drawn by paint on the preview's printer, at zoom 1.0 from the
  // first page.
  CPrintPreview(CMainFrame& frame, QPrinter& printer, int lastPage, std::function<void(QPrinter*, int lastPage)> paint);
  ~CPrintPreview() override;

  // The page shown, from 0.
  int CurrentPage() const;
  int LastPage() const { return lastPage_; }
  double Zoom() const { return zoom_; }

  // The next page unless the last is shown; the previous one unless the first is shown.
  void NextPage();
  void PrevPage();
  // Doubles the zoom up to 4; halves it down to 0.5.
  void ZoomIn();
  void ZoomOut();
  // Draws the pages again, now only up to lastPage, from the first page.
  void Restart(int lastPage);

  // The preview's own commands, and its parts, for the frame and the tests.
  QAction* Command(int id) const;
  QPrintPreviewWidget* Widget() const { return widget_; }
  QToolBar* ToolBar() const { return toolBar_; }
  const std::vector<QMenu*>& Menus() const { return menus_; }

private:
  void CreateCommands();
  void SwapMenus();
  void SwapToolBars();
  void SetZoom(double zoom);

  CMainFrame& frame_;
  int lastPage_;
  double zoom_ = kStartZoom;
  QWidget* documents_;  // the frame's client while no preview is shown
  QPrintPreviewWidget* widget_;
  std::map<int, QAction*> commands_;
  std::vector<QMenu*> menus_;
  std::vector<QAction*> hiddenMenus_;  // the frame's own popups
  QToolBar* toolBar_ = nullptr;
};
