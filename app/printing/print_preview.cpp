/*
 * Turns the frame into a print preview for the lifetime of one object: the constructor swaps the
 * central widget, menus and tool bar for its own, and the destructor puts the frame's back. The
 * preview widget asks the paint callback for the pages whenever it rebuilds them. Menus and tool
 * bar share one set of actions, which must therefore exist before either. Print and page setup are
 * passed on to the frame.
 */
#include "app/printing/print_preview.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <algorithm>

#include "app/glyph_icon.h"
#include "app/main_frame/command_table.h"
#include "app/main_frame/main_frame.h"

namespace {

struct PreviewCommand {
  int id;
  const char* text;
  GlyphShape shape;
  const char* letter;
};

// Ids must differ, because emplace in CreateCommands ignores a repeated key. Each id used by the
// menus or the tool bar row needs an entry, or Command gives addAction a null pointer.
const PreviewCommand kCommands[] = {
    {cmd::kPreviewPrevPage, "&Prev Page", GlyphShape::Triangle, "<"},
    {cmd::kPreviewNextPage, "&Next Page", GlyphShape::Triangle, ">"},
    {cmd::kFilePageSetup, "Printer &Setup...", GlyphShape::Square, "S"},
    {cmd::kFilePrint, "&Print...", GlyphShape::Square, "P"},
    {cmd::kPreviewClose, "&Close", GlyphShape::Square, "x"},
    {cmd::kPreviewZoomIn, "Zoom &in", GlyphShape::Circle, "+"},
    {cmd::kPreviewZoomOut, "Zoom &out", GlyphShape::Circle, "-"},
};

// The menus the preview shows in place of the frame's, and its tool bar (0: a separator).
const std::vector<std::pair<const char*, std::vector<int>>>& PreviewMenus() {
  static const std::vector<std::pair<const char*, std::vector<int>>> menus = {
      {"&Preview",
       {cmd::kPreviewPrevPage, cmd::kPreviewNextPage, cmd::kFilePageSetup, cmd::kFilePrint, cmd::kPreviewClose}},
      {"&Zoom", {cmd::kPreviewZoomIn, cmd::kPreviewZoomOut}},
  };
  return menus;
}
const int kToolBarRow[] = {cmd::kFilePrint, 0, cmd::kPreviewPrevPage, cmd::kPreviewNextPage, 0,
                           cmd::kPreviewZoomOut, cmd::kPreviewZoomIn, 0, cmd::kPreviewClose};

}  // namespace

CPrintPreview::CPrintPreview(CMainFrame& frame, QPrinter& printer, int lastPage,
                             std::function<void(QPrinter*, int lastPage)> paint)
    : frame_(frame), lastPage_(lastPage) {
  // The documents leave the client area, hidden but open, and come back in the destructor.
  documents_ = frame_.takeCentralWidget();
  documents_->setParent(&frame_);
  documents_->hide();
  widget_ = new QPrintPreviewWidget(&printer);
  // lastPage_ is read at each paint, not captured as a value, so a change made by Restart reaches
  // the callback.
  connect(widget_, &QPrintPreviewWidget::paintRequested, this,
          [this, paint = std::move(paint)](QPrinter* target) { paint(target, lastPage_); });
  frame_.setCentralWidget(widget_);
  // Shown at once: an empty client area while the tool bars change would give its room to the
  // docked panes for good.
  widget_->show();
  SetZoom(kStartZoom);
  CreateCommands();
  SwapMenus();
  SwapToolBars();
  widget_->updatePreview();
  widget_->setCurrentPage(1);
}

CPrintPreview::~CPrintPreview() {
  delete toolBar_;
  // The tool bar comes back only if its toggle is checked, so a user who had it off does not find
  // it on.
  frame_.MainToolBar()->setVisible(frame_.Command(cmd::kToolBar)->isChecked());
  for (QMenu* menu : menus_) delete menu;
  for (QAction* popup : hiddenMenus_) popup->setVisible(true);
  // Taken out before the documents return, because setCentralWidget deletes a central widget it
  // replaces; the preview is then deleted by hand.
  QWidget* preview = frame_.takeCentralWidget();
  frame_.setCentralWidget(documents_);
  documents_->show();
  delete preview;
}

void CPrintPreview::CreateCommands() {
  for (const PreviewCommand& command : kCommands) {
    auto* action = new QAction(QIcon(GlyphIcon(command.shape, QColor(200, 200, 230), QString::fromLatin1(command.letter))),
                               QString::fromLatin1(command.text), this);
    action->setData(command.id);
    commands_.emplace(command.id, action);
  }
  connect(Command(cmd::kPreviewPrevPage), &QAction::triggered, this, &CPrintPreview::PrevPage);
  connect(Command(cmd::kPreviewNextPage), &QAction::triggered, this, &CPrintPreview::NextPage);
  connect(Command(cmd::kPreviewZoomIn), &QAction::triggered, this, &CPrintPreview::ZoomIn);
  connect(Command(cmd::kPreviewZoomOut), &QAction::triggered, this, &CPrintPreview::ZoomOut);
  // Print and page setup are the frame's own commands.
  for (const int id : {cmd::kFilePageSetup, cmd::kFilePrint}) {
    connect(Command(id), &QAction::triggered, &frame_, [this, id] { frame_.Command(id)->trigger(); });
  }
}

void CPrintPreview::SwapMenus() {
  QMenuBar* bar = frame_.menuBar();
  for (QAction* popup : bar->actions()) {
    // Popups already hidden are not recorded, so the destructor does not reveal them. The loop
    // must precede adding the preview's own menus, or it would hide those too.
    if (!popup->isVisible()) continue;
    popup->setVisible(false);
    hiddenMenus_.push_back(popup);
  }
  for (const auto& [title, ids] : PreviewMenus()) {
    auto* menu = new QMenu(QString::fromLatin1(title), bar);
    for (const int id : ids) menu->addAction(Command(id));
    bar->addMenu(menu);
    menus_.push_back(menu);
  }
}

void CPrintPreview::SwapToolBars() {
  toolBar_ = new QToolBar(QStringLiteral("Print Preview"), &frame_);
  toolBar_->setObjectName(QStringLiteral("PreviewToolBar"));
  toolBar_->setIconSize(QSize(kGlyphSize, kGlyphSize));
  toolBar_->setMovable(false);
  for (const int id : kToolBarRow) {
    if (id == 0) {
      toolBar_->addSeparator();
    } else {
      toolBar_->addAction(Command(id));
    }
  }
  frame_.addToolBar(toolBar_);
  toolBar_->show();
  frame_.MainToolBar()->hide();
}

QAction* CPrintPreview::Command(int id) const {
  const auto found = commands_.find(id);
  return found == commands_.end() ? nullptr : found->second;
}

int CPrintPreview::CurrentPage() const { return widget_->currentPage() - 1; }

void CPrintPreview::NextPage() {
  // The widget counts pages from 1, CurrentPage and lastPage_ from 0: at index 2 the widget shows
  // page 3, and 2 + 2 asks for page 4.
  if (CurrentPage() < lastPage_) widget_->setCurrentPage(CurrentPage() + 2);
}

void CPrintPreview::PrevPage() {
  // The 0-based index is already the widget's number for the page before: at index 2 this asks for
  // page 2.
  if (CurrentPage() > 0) widget_->setCurrentPage(CurrentPage());
}

void CPrintPreview::ZoomIn() { SetZoom(std::min(2 * zoom_, kMaxZoom)); }

// A step cut short by a limit is stored as cut, so the next opposite step starts from the limit.
void CPrintPreview::ZoomOut() { SetZoom(std::max(0.5 * zoom_, kMinZoom)); }

void CPrintPreview::SetZoom(double zoom) {
  zoom_ = zoom;
  widget_->setZoomFactor(zoom_);
}

void CPrintPreview::Restart(int lastPage) {
  // Set before updatePreview, whose repaint passes it to the paint callback.
  lastPage_ = lastPage;
  widget_->updatePreview();
  widget_->setCurrentPage(1);
}
