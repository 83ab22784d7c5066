#include "app/printing/script_printing.h"

#include <QAction>
#include <QBuffer>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

#include "app/dialogs/dialog_owner.h"
#include "app/editor/script_view.h"
#include "app/main_frame/main_frame.h"
#include "app/printing/print_preview.h"

namespace {

constexpr double kMilsPerInch = 1000.0;

int Mils(double inches) { return static_cast<int>(std::lround(inches * kMilsPerInch)); }

}  // namespace

CScriptPrinting::CScriptPrinting(CMainFrame& frame) : frame_(frame) {
  showError = [this](const std::wstring& text) {
    QMessageBox::critical(ActiveWindowOr(&frame_), QStringLiteral("Orrikan"), QString::fromStdWString(text));
  };
  connect(frame_.Command(cmd::kFilePrint), &QAction::triggered, this, &CScriptPrinting::OnFilePrint);
  connect(frame_.Command(cmd::kFilePrintPreview), &QAction::triggered, this, &CScriptPrinting::OnFilePrintPreview);
  connect(frame_.Command(cmd::kFilePageSetup), &QAction::triggered, this, &CScriptPrinting::OnFilePageSetup);
}

CScriptPrinting::~CScriptPrinting() = default;

// ---------------------------------------------------------------------------------------------
// Pages

bool CScriptPrinting::OpenPrinter() {
  if (printer_) return true;
  // Many desktops have no printer at all: they print to a PDF file.
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  printer_ = info.isNull() ? std::make_unique<QPrinter>(QPrinter::ScreenResolution)
                           : std::make_unique<QPrinter>(info, QPrinter::ScreenResolution);
  if (info.isNull()) printer_->setOutputFormat(QPrinter::PdfFormat);
  // Painting counts from the paper's edge; the margins are ours.
  printer_->setFullPage(true);
  if (printer_->isValid()) return true;
  printer_.reset();
  return false;
}

CScriptView* CScriptPrinting::Document() const { return previewed_ ? previewed_.data() : frame_.ActiveView(); }

PageRects CScriptPrinting::RectsOf(int dpi) const { return PageRectsFor(printer_->pageLayout(), dpi, margins_); }

bool CScriptPrinting::Paginate() {
  if (!OpenPrinter()) return false;
  CScriptView* view = Document();
  if (view == nullptr) return false;
  // Measuring paints nothing, but a painter on the printer would start a print job (and create
  // its file): the pages are measured on a PDF device of the printer's resolution and paper,
  // whose text metrics are the printer's own (Qt prints through the same PDF engine).
  const int dpi = printer_->resolution();
  QBuffer sink;
  sink.open(QIODevice::WriteOnly);
  QPdfWriter device(&sink);
  device.setResolution(dpi);
  QPageLayout layout = printer_->pageLayout();
  layout.setMode(QPageLayout::FullPageMode);
  device.setPageLayout(layout);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  pageStarts_ = MeasurePageStarts(*view, painter, RectsOf(dpi).print);
  painter.end();
  return !pageStarts_.empty();
}

bool CScriptPrinting::PrintPage(int page, QPainter& painter) {
  if (page < 0 || page >= static_cast<int>(pageStarts_.size()) || printer_ == nullptr) return false;
  CScriptView* view = Document();
  if (view == nullptr) return false;
  DrawPage(*view, painter, RectsOf(printer_->resolution()).print, pageStarts_[static_cast<std::size_t>(page)]);
  return true;
}

bool CScriptPrinting::DrawPages(QPrinter& target, QPainter& painter, int from, int to) {
  for (int page = from; page <= to; ++page) {
    if (page > from && !target.newPage()) return false;
    // Each page starts from the painter's state before it.
    painter.save();
    const bool drawn = PrintPage(page, painter);
    painter.restore();
    if (!drawn) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Print

void CScriptPrinting::OnFilePrint() {
  if (!Paginate()) {
    showError(L"Print operation failed");
    return;
  }
  const int count = static_cast<int>(pageStarts_.size());
  QPrintDialog dialog(printer_.get(), ActiveWindowOr(&frame_));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setMinMax(1, count);
  dialog.setFromTo(1, count);
  if (dialog.exec() != QDialog::Accepted) return;
  int from = 1;
  int to = count;
  if (printer_->printRange() == QPrinter::PageRange) {
    from = std::max(from, printer_->fromPage());
    to = printer_->toPage() > 0 ? std::min(to, printer_->toPage()) : to;
  }
  if (from > to) return;
  if (!PrintPages(from - 1, to - 1)) showError(L"Print operation failed");
}

bool CScriptPrinting::PrintPages(int from, int to) {
  printer_->setDocName(QStringLiteral("Orrikan Script Document"));
  QPainter painter;
  // A printer (or file) that cannot be opened prints nothing.
  if (!painter.begin(printer_.get())) return false;
  if (!DrawPages(*printer_, painter, from, to)) {
    printer_->abort();
    return false;
  }
  return painter.end();
}

// ---------------------------------------------------------------------------------------------
// Page setup

void CScriptPrinting::OnFilePageSetup() {
  if (!OpenPrinter()) return;
  // The dialog shows our margins in inches, so what comes back is always in thousandths of an
  // inch, whatever unit the user switches the dialog to.
  QPageLayout layout = printer_->pageLayout();
  layout.setUnits(QPageLayout::Inch);
  layout.setMargins(QMarginsF(margins_.left / kMilsPerInch, margins_.top / kMilsPerInch,
                              margins_.right / kMilsPerInch, margins_.bottom / kMilsPerInch));
  printer_->setPageLayout(layout);
  QPageSetupDialog dialog(printer_.get(), ActiveWindowOr(&frame_));
  if (dialog.exec() != QDialog::Accepted) return;
  printer_->setFullPage(true);
  const QMarginsF chosen = printer_->pageLayout().margins(QPageLayout::Inch);
  margins_ = {Mils(chosen.left()), Mils(chosen.top()), Mils(chosen.right()), Mils(chosen.bottom())};
  // The page starts stay those of the old layout: the preview shows only its first page now.
  if (preview_) preview_->Restart(0);
}

// ---------------------------------------------------------------------------------------------
// Preview

void CScriptPrinting::OnFilePrintPreview() {
  if (preview_) return;
  if (!Paginate()) {
    showError(L"Print preview failed");
    return;
  }
  const int lastPage = static_cast<int>(pageStarts_.size()) - 1;
  previewed_ = frame_.ActiveView();
  preview_ = std::make_unique<CPrintPreview>(frame_, *printer_, lastPage, [this](QPrinter* target, int last) {
    QPainter painter;
    if (painter.begin(target)) DrawPages(*target, painter, 0, last);
  });
  // Queued: the preview goes with the action that asks for it.
  connect(preview_->Command(cmd::kPreviewClose), &QAction::triggered, this, &CScriptPrinting::OnPreviewClose,
          Qt::QueuedConnection);
}

void CScriptPrinting::OnPreviewClose() {
  preview_.reset();
  previewed_ = nullptr;
}
