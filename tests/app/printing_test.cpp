// Printing of the active script: its pages from the editor's own formatting, pages 2 to 3 of five
// printed to a PDF file, margins that leave no room, the preview in place of the documents with
// its paging and zoom, and page setup in thousandths of an inch.
#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolBar>
#include <cstdio>

#include "app/main_frame/command_table.h"
#include "app/main_frame/mdi_tab_area.h"
#include "app/printing/print_preview.h"
#include "app/printing/script_printing.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_dialog_driver.h"

namespace {

constexpr int kFilePageSetup = 57606;
constexpr int kFilePrint = 57607;
constexpr int kFilePrintPreview = 57609;
// Each line of the test scripts is "line NNNN\n".
constexpr int kLineBytes = 10;

std::string NumberedLines(int count) {
  std::string text;
  char line[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "line %04d\n", i);
    text += line;
  }
  return text;
}

std::string LineAt(int position) {
  char line[32];
  std::snprintf(line, sizeof line, "line %04d", position / kLineBytes + 1);
  return line;
}

// The standard output of a program, empty when it did not run.
QString RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000)) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

class PrintingTest : public FrameTest {
protected:
  CScriptPrinting& Printing() { return frame_->Printing(); }

  // The frame's error boxes go to the list.
  void RecordErrors() {
    Printing().showError = [this](const std::wstring& text) { errors_.push_back(text); };
  }

  // Opens a script of the given number of pages (the last one half full).
  CScriptView& OpenPages(int pages) {
    OpenScript("probe.orx", NumberedLines(2000));
    EXPECT_TRUE(Printing().Paginate());
    const int linesPerPage = Printing().PageStarts().at(1) / kLineBytes;
    EXPECT_GT(linesPerPage, 10);
    return OpenScript("pages.orx", NumberedLines(linesPerPage * (pages - 1) + linesPerPage / 2));
  }

  std::vector<std::wstring> errors_;
};

TEST_F(PrintingTest, PagesFollowTheLinesAndEndWithTheText) {
  OpenFrame();
  OpenPages(5);
  ASSERT_TRUE(Printing().Paginate());
  const std::vector<int>& starts = Printing().PageStarts();
  ASSERT_EQ(starts.size(), 5u);
  EXPECT_EQ(starts[0], 0);
  // Every page holds as many whole lines as the first.
  for (std::size_t page = 1; page < starts.size(); ++page) {
    EXPECT_EQ(starts[page] % kLineBytes, 0) << page;
    EXPECT_EQ(starts[page] - starts[page - 1], starts[1]) << page;
  }
  // An empty script is one (empty) page.
  OpenScript("empty.orx", "");
  ASSERT_TRUE(Printing().Paginate());
  EXPECT_EQ(Printing().PageStarts(), std::vector<int>{0});
}

TEST_F(PrintingTest, PagesTwoToThreeOfFivePrintToATwoPagePdf) {
  OpenFrame();
  OpenPages(5);
  const QString pdf = QString::fromStdString((files_.Path() / "out.pdf").string());
  WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
    // The page range is offered from 1 to the last page.
    EXPECT_EQ(dialog->minPage(), 1);
    EXPECT_EQ(dialog->maxPage(), 5);
    dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
    dialog->findChild<QRadioButton*>(QStringLiteral("printRange"))->setChecked(true);
    dialog->findChild<QSpinBox*>(QStringLiteral("from"))->setValue(2);
    dialog->findChild<QSpinBox*>(QStringLiteral("to"))->setValue(3);
    dialog->accept();
  });
  RecordErrors();
  frame_->Command(kFilePrint)->trigger();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Printing().Printer()->docName(), "Orrikan Script Document");

  EXPECT_TRUE(RunProgram("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n"))) << RunProgram("pdfinfo", {pdf}).toStdString();
  // The sheets hold the document's second and third pages, whole.
  const std::vector<int>& starts = Printing().PageStarts();
  const QString first = RunProgram("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, "-"});
  const QString second = RunProgram("pdftotext", {"-layout", "-f", "2", "-l", "2", pdf, "-"});
  EXPECT_TRUE(first.trimmed().startsWith(QString::fromStdString(LineAt(starts[1])))) << first.left(40).toStdString();
  EXPECT_TRUE(first.contains(QString::fromStdString(LineAt(starts[2] - 1))));
  EXPECT_FALSE(first.contains(QString::fromStdString(LineAt(starts[2]))));
  EXPECT_TRUE(second.trimmed().startsWith(QString::fromStdString(LineAt(starts[2])))) << second.left(40).toStdString();
  EXPECT_TRUE(second.contains(QString::fromStdString(LineAt(starts[3] - 1))));
  EXPECT_FALSE(second.contains(QString::fromStdString(LineAt(starts[3]))));
}

TEST_F(PrintingTest, ACancelledPrintDialogPrintsNothing) {
  OpenFrame();
  OpenScript("a.orx", "var a = 1;\n");
  const QString pdf = QString::fromStdString((files_.Path() / "none.pdf").string());
  WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
    dialog->reject();
  });
  RecordErrors();
  frame_->Command(kFilePrint)->trigger();
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(QFile::exists(pdf));
}

// Without a document, or with margins that leave no room for a line, there is no page: print and
// preview fail with their messages (and pagination ends).
TEST_F(PrintingTest, WithoutAPageBothCommandsFailWithTheirMessages) {
  struct Case {
    const char* what;
    bool document;
    PrintMargins margins;
  };
  const Case cases[] = {
      {"no document", false, {}},
      {"margins larger than the page", true, {20000, 20000, 20000, 20000}},
      {"top and bottom margins that overlap", true, {500, 6000, 500, 6000}},
      {"left and right margins that overlap", true, {5000, 500, 5000, 500}},
      {"a print area lower than a line", true, {500, 5500, 500, 6100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenFrame();
    RecordErrors();
    errors_.clear();
    if (c.document) OpenScript("a.orx", NumberedLines(300));
    Printing().SetMargins(c.margins);
    EXPECT_FALSE(Printing().Paginate());
    EXPECT_TRUE(Printing().PageStarts().empty());
    // Without a document the frame disables both commands; the printing still refuses them.
    if (c.document) {
      frame_->Command(kFilePrint)->trigger();
      frame_->Command(kFilePrintPreview)->trigger();
    } else {
      EXPECT_FALSE(frame_->Command(kFilePrint)->isEnabled());
      EXPECT_FALSE(frame_->Command(kFilePrintPreview)->isEnabled());
      Printing().OnFilePrint();
      Printing().OnFilePrintPreview();
    }
    EXPECT_EQ(errors_, (std::vector<std::wstring>{L"Print operation failed", L"Print preview failed"}));
    EXPECT_EQ(Printing().Preview(), nullptr);
    EXPECT_EQ(frame_->centralWidget(), frame_->Documents());
  }
}

TEST_F(PrintingTest, ThePreviewTakesTheDocumentsPlaceAndGivesItBack) {
  OpenFrame();
  CScriptView& view = OpenPages(5);
  QMenuBar* bar = frame_->menuBar();
  const auto visibleMenus = [bar] {
    QStringList titles;
    for (QAction* popup : bar->actions()) {
      if (popup->isVisible()) titles << popup->text();
    }
    return titles;
  };
  const QStringList frameMenus = visibleMenus();

  frame_->Command(kFilePrintPreview)->trigger();
  CPrintPreview* preview = Printing().Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(frame_->centralWidget(), preview->Widget());
  EXPECT_TRUE(frame_->Documents()->isHidden());
  EXPECT_EQ(visibleMenus(), (QStringList{"&Preview", "&Zoom"}));
  EXPECT_TRUE(frame_->MainToolBar()->isHidden());
  EXPECT_FALSE(preview->ToolBar()->isHidden());
  EXPECT_EQ(preview->ToolBar()->actions().size(), 9);
  ASSERT_TRUE(ProcessEventsUntil([&] { return preview->Widget()->pageCount() == 5; })) << preview->Widget()->pageCount();

  // Paging stops at both ends.
  EXPECT_EQ(preview->CurrentPage(), 0);
  preview->Command(cmd::kPreviewPrevPage)->trigger();
  EXPECT_EQ(preview->CurrentPage(), 0);
  for (int step = 0; step < 5; ++step) preview->Command(cmd::kPreviewNextPage)->trigger();
  EXPECT_EQ(preview->CurrentPage(), 4);
  preview->Command(cmd::kPreviewPrevPage)->trigger();
  EXPECT_EQ(preview->CurrentPage(), 3);

  // Zoom in from 1.0 up to 4.0, out down to 0.5.
  std::vector<double> zooms{preview->Zoom()};
  for (int step = 0; step < 3; ++step) {
    preview->Command(cmd::kPreviewZoomIn)->trigger();
    zooms.push_back(preview->Zoom());
  }
  EXPECT_EQ(zooms, (std::vector<double>{1.0, 2.0, 4.0, 4.0}));
  EXPECT_DOUBLE_EQ(preview->Widget()->zoomFactor(), 4.0);
  zooms.clear();
  for (int step = 0; step < 5; ++step) {
    preview->Command(cmd::kPreviewZoomOut)->trigger();
    zooms.push_back(preview->Zoom());
  }
  EXPECT_EQ(zooms, (std::vector<double>{2.0, 1.0, 0.5, 0.5, 0.5}));

  // Print from the preview prints the previewed document, though none is active while it shows.
  RecordErrors();
  int offeredPages = 0;
  WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
    offeredPages = dialog->maxPage();
    dialog->reject();
  });
  preview->Command(kFilePrint)->trigger();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(offeredPages, 5);

  // Close: the documents, the menus and the main tool bar come back; the document stays active.
  preview->Command(cmd::kPreviewClose)->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return Printing().Preview() == nullptr; }));
  EXPECT_EQ(frame_->centralWidget(), frame_->Documents());
  EXPECT_FALSE(frame_->Documents()->isHidden());
  EXPECT_EQ(visibleMenus(), frameMenus);
  EXPECT_FALSE(frame_->MainToolBar()->isHidden());
  EXPECT_EQ(frame_->findChild<QToolBar*>(QStringLiteral("PreviewToolBar")), nullptr);
  EXPECT_EQ(frame_->ActiveView(), &view);
}

TEST_F(PrintingTest, AHiddenMainToolBarStaysHiddenAfterThePreview) {
  OpenFrame();
  OpenScript("a.orx", "var a = 1;\n");
  frame_->Command(cmd::kToolBar)->trigger();
  ASSERT_TRUE(frame_->MainToolBar()->isHidden());
  frame_->Command(kFilePrintPreview)->trigger();
  ASSERT_NE(Printing().Preview(), nullptr);
  Printing().OnPreviewClose();
  EXPECT_TRUE(frame_->MainToolBar()->isHidden());
}

TEST_F(PrintingTest, PageSetupTakesTheMarginsInThousandthsOfAnInch) {
  OpenFrame();
  OpenPages(5);
  EXPECT_EQ(Printing().Margins(), PrintMargins{});
  // Cancel keeps them.
  WhenModal<QPageSetupDialog>([](QPageSetupDialog* dialog) {
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"))->setValue(2.0);
    dialog->reject();
  });
  frame_->Command(kFilePageSetup)->trigger();
  EXPECT_EQ(Printing().Margins(), PrintMargins{});

  frame_->Command(kFilePrintPreview)->trigger();
  CPrintPreview* preview = Printing().Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return preview->Widget()->pageCount() == 5; }));
  preview->Command(cmd::kPreviewNextPage)->trigger();

  // The dialog shows the half inch of each margin; the new ones come back in thousandths.
  std::vector<double> shown;
  WhenModal<QPageSetupDialog>([&](QPageSetupDialog* dialog) {
    for (const char* name : {"leftMargin", "topMargin", "rightMargin", "bottomMargin"}) {
      shown.push_back(dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->value());
    }
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"))->setValue(1.25);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("bottomMargin"))->setValue(0.75);
    dialog->accept();
  });
  // From the preview's own menu entry.
  preview->Command(kFilePageSetup)->trigger();
  EXPECT_EQ(shown, (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(Printing().Margins(), (PrintMargins{1250, 500, 500, 750}));
  // The preview shows its first page alone until it is opened again.
  ASSERT_TRUE(ProcessEventsUntil([&] { return preview->Widget()->pageCount() == 1; }));
  EXPECT_EQ(preview->CurrentPage(), 0);
  preview->Command(cmd::kPreviewNextPage)->trigger();
  EXPECT_EQ(preview->CurrentPage(), 0);
}

}  // namespace
