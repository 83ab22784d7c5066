// Printing of the active script document for the main frame: the printer (the default printer,
// or a PDF printer where the system has none), the page margins, the page starts of the active
// document, and the Print, Print Preview and Print Setup commands with the preview's own.
// User-interface thread only; a print job runs inside its command.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/printing/page_format.h"

class CMainFrame;
class CScriptView;
class CPrintPreview;
class QPainter;
class QPrinter;

class CScriptPrinting : public QObject {
  Q_OBJECT

public:
  // Hooks the print commands (57606, 57607, 57609) of the frame.
  explicit CScriptPrinting(CMainFrame& frame);
  ~CScriptPrinting() override;

  // Opens the printer when none is open yet and measures the active document's pages; false
  // without a printer, without an active document or when no page takes any text.
  bool Paginate();
  // Draws page i (from 0) of the active document with the painter of the printer; false when
  // there is no such page or no active document.
  bool PrintPage(int page, QPainter& painter);

  // The commands.
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnFilePageSetup();
  void OnPreviewClose();

  // The preview while it is shown, else null.
  CPrintPreview* Preview() const { return preview_.get(); }
  // The printer once it was first used, else null.
  QPrinter* Printer() const { return printer_.get(); }
  const PrintMargins& Margins() const { return margins_; }
  void SetMargins(const PrintMargins& margins) { margins_ = margins; }
  const std::vector<int>& PageStarts() const { return pageStarts_; }

  // Shows a failure ("Print operation failed", "Print preview failed") in an error box captioned
  // "Orrikan"; the tests record it instead.
  std::function<void(const std::wstring& text)> showError;

private:
  bool OpenPrinter();
  // The document printed: the previewed one while the preview shows (the documents are hidden
  // then, so none is active), else the active one.
  CScriptView* Document() const;
  PageRects RectsOf(int dpi) const;
  // Runs the print job over pages from to to (from 0); false when it could not start or a page
  // failed (the job is aborted then).
  bool PrintPages(int from, int to);
  // Draws pages from to to (from 0) with the painter on the target, a new sheet for each after
  // the first; false at the first page that fails.
  bool DrawPages(QPrinter& target, QPainter& painter, int from, int to);

  CMainFrame& frame_;
  std::unique_ptr<QPrinter> printer_;
  PrintMargins margins_;
  std::vector<int> pageStarts_;
  QPointer<CScriptView> previewed_;
  std::unique_ptr<CPrintPreview> preview_;
};
