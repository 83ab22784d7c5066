// The frame's runs on the display: a graph that samples a sine after simulation runs shows the curve
// in its series' colour, the world of a saved document's run is exported by "Export VRML...", and
// the Capture menu and a recorded run's AVI file.
#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/editor/script_view.h"
#include "app/main_frame/main_frame.h"
#include "app/panes/graphic_wnd.h"
#include "app/panes/output_view.h"
#include "app/render/capture_settings_dialog.h"
#include "app/render/render_frame.h"
#include "app/render/render_view_widget.h"
#include "interp/run_state.h"
#include "platform/text/utf8.h"
#include "tests/app/app_test_support.h"
#include "tests/app/modal_dialog_driver.h"
#include "tests/app/pane_test_host.h"
#include "tests/platform/avi/riff_reader.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MainFrameDisplayTest : public AppTest {
protected:
  ~MainFrameDisplayTest() override {
    frame_.reset();
    g_mainFrame = nullptr;
  }

  // Opens the script as the active document of a shown frame.
  void OpenScript(const std::string& name, const std::string& text) {
    frame_ = std::make_unique<CMainFrame>();
    g_mainFrame = frame_.get();
    frame_->showMessageBox = [this](const std::wstring&, const std::wstring& box) { boxes_.push_back(box); };
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->isVisible(); }));
    ASSERT_EQ(frame_->OpenScriptFile(files_.Write(name, text)), 0);
  }

  // Opens the script in a shown frame and runs it to its end with Start.
  void RunScript(const std::string& name, const std::string& text) {
    OpenScript(name, text);
    frame_->Start(*frame_->ActiveView());
    ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
    ASSERT_TRUE(frame_->Control().LastRunSucceeded()) << platform::WideToUtf8(frame_->OutputView()->WideText());
  }

  CTempFolder files_;
  std::unique_ptr<CMainFrame> frame_;
  std::vector<std::wstring> boxes_;
};

// Each run samples the graph at its end: fifty short runs make a period of points.
TEST_F(MainFrameDisplayTest, ASineSampledDuringASimulationShowsItsCurve) {
  RunScript("sine.orx",
            "var g = Graph(\"sine\");\n"
            "function wave() { return sin(6.2831853 * simulator.time); };\n"
            "g.addSeries(wave, -1, 1, RGB(0, 0, 255), GRAPH_ON_SIM + GRAPH_MIN_Y + GRAPH_MAX_Y, \"wave\");\n"
            "for (var i = 0; i < 50; i++) simulator.run(0.02);\n"
            "WaitFrame();\n");
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->ScriptPaneDocks().size() == 1; }));
  auto* graph = qobject_cast<CGraphicWnd*>(frame_->ScriptPaneDocks()[0]->widget());
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return graph->isVisible(); }));
  QApplication::processEvents();

  // The blue pixels inside the plot, right of the value axis (the name, also blue, is above it).
  const GraphScale scale = graph->Data()->ScaleOf(0);
  const QPointF topLeft = graph->ToPixels(kGraphLeftMargin, -kGraphTopMargin);
  const QPointF bottomRight = graph->ToPixels(kGraphLeftMargin + scale.plotWidth, scale.Bottom());
  const QImage image = graph->viewport()->grab().toImage();
  const QRect plot = QRect(topLeft.toPoint(), bottomRight.toPoint()).adjusted(2, 0, 0, 0) & image.rect();
  int count = 0;
  int highest = plot.bottom();
  int lowest = plot.top();
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    for (int x = plot.left(); x <= plot.right(); ++x) {
      if (image.pixel(x, y) != qRgb(0, 0, 255)) continue;
      ++count;
      highest = std::min(highest, y);
      lowest = std::max(lowest, y);
    }
  }
  EXPECT_GT(count, 100);
  // A whole period from -1 to 1 reaches near both edges of the plot.
  EXPECT_LT(highest - plot.top(), plot.height() / 8) << "the crest";
  EXPECT_LT(plot.bottom() - lowest, plot.height() / 8) << "the trough";
}

TEST_F(MainFrameDisplayTest, ExportVrmlWritesTheLastRunsWorldNamedAfterItsDocument) {
  std::filesystem::copy_file(ORX_SCRIPTS_DIR "/scene/t.png", files_.Path() / "t.png");
  RunScript("moving_box.orx", ReadFile(ORX_VRML_GOLDEN_DIR "/moving_box.orx"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Command(218)->isEnabled(); }));
  const std::wstring world = files_.PathOf("world.wrl");
  WhenModal<QFileDialog>([&](QFileDialog* files) { ChooseFile(files, QString::fromStdWString(world)); });
  frame_->Command(218)->trigger();

  std::string written = ReadFile(files_.Path() / "world.wrl");
  const std::string title = " title \"" + platform::WideToUtf8(frame_->ActiveView()->Path()) + "\"\n";
  const std::size_t at = written.find(title);
  ASSERT_NE(at, std::string::npos) << written.substr(0, 200);
  written.replace(at, title.size(), " title \"moving_box.orx\"\n");
  // The golden world was written without a window, with the default lights at full; the
  // program's view starts them at half, where its intensity slider starts.
  std::string golden = ReadFile(ORX_VRML_GOLDEN_DIR "/moving_box.wrl");
  for (std::size_t i = golden.find("\tintensity 1\n"); i != std::string::npos; i = golden.find("\tintensity 1\n", i)) {
    golden.replace(i, 12, "\tintensity 0.5");
  }
  EXPECT_EQ(written, golden);
}

// Capture > Stop is on only while a capture records, Start only while none does.
TEST_F(MainFrameDisplayTest, CaptureStopIsEnabledOnlyWhileACaptureRecords) {
  OpenScript("still.orx", "var a = 1;\n");
  QAction* start = frame_->Command(4002);
  QAction* stop = frame_->Command(4003);
  EXPECT_TRUE(ProcessEventsUntil([&] { return start->isEnabled() && !stop->isEnabled(); }));
  WhenModal<CCaptureSettingsDialog>([&](CCaptureSettingsDialog* dialog) {
    dialog->FileEdit()->setText(QString::fromStdWString(files_.PathOf("menu.avi")));
    QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
  });
  start->trigger();
  ASSERT_TRUE(frame_->RenderFrame()->ViewWidget()->View().IsCapturing()) << (boxes_.empty() ? "" : platform::WideToUtf8(boxes_[0]));
  EXPECT_TRUE(ProcessEventsUntil([&] { return !start->isEnabled() && stop->isEnabled(); }));
  stop->trigger();
  EXPECT_FALSE(frame_->RenderFrame()->ViewWidget()->View().IsCapturing());
  EXPECT_TRUE(ProcessEventsUntil([&] { return start->isEnabled() && !stop->isEnabled(); }));
  EXPECT_TRUE(boxes_.empty());
}

// A run started with F5 records its frames: every pixel's fourth byte is an opaque alpha, so
// that players reading the frames as BGRA (FFmpeg's) show the picture, not a transparent one.
TEST_F(MainFrameDisplayTest, ARecordedRunsFramesAreOpaque) {
  const std::wstring avi = files_.PathOf("run.avi");
  OpenScript("record.orx", "scene.backColor = RGB(255, 0, 0);\nscene.record(\"" + platform::WideToUtf8(avi) +
                               "\", 15);\nfor (var i = 0; i < 5; i++) WaitFrame();\n");
  CScriptView* view = frame_->ActiveView();
  ASSERT_TRUE(ActivateWindow(*frame_));
  view->setFocus();
  ASSERT_TRUE(ProcessEventsUntil([&] { return view->hasFocus(); }));
  QTest::keyClick(view, Qt::Key_F5);
  ASSERT_TRUE(ProcessEventsUntil([&] { return frame_->Control().LastRunFileIndex() == view->FileIndex(); }));
  ASSERT_TRUE(frame_->Control().WaitForRunEnd(30000));
  ASSERT_TRUE(frame_->Control().LastRunSucceeded()) << platform::WideToUtf8(frame_->OutputView()->WideText());
  // The run's end closes the capture on this thread, which makes the file whole.
  std::string error;
  std::optional<platform::test::RiffChunk> riff;
  ASSERT_TRUE(ProcessEventsUntil([&] {
    riff = platform::test::ReadRiff(platform::test::ReadFileBytes(platform::WideToUtf8(avi)), &error);
    return riff.has_value();
  })) << error;
  EXPECT_FALSE(frame_->RenderFrame()->ViewWidget()->View().IsCapturing());
  const platform::test::RiffChunk* movi = riff->Find("movi");
  ASSERT_NE(movi, nullptr);
  ASSERT_FALSE(movi->children.empty());
  for (const platform::test::RiffChunk& frame : movi->children) {
    ASSERT_EQ(frame.data.size() % 4, 0u);
    for (std::size_t at = 3; at < frame.data.size(); at += 4) ASSERT_EQ(frame.data[at], 0xFF) << "alpha at " << at;
  }

  // FFmpeg's reading of the first frame: red, and opaque.
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string raw = platform::WideToUtf8(files_.PathOf("first.rgba"));
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + platform::WideToUtf8(avi) +
                         "' -frames:v 1 -f rawvideo -pix_fmt rgba '" + raw + "'").c_str()),
            0);
  const std::string pixels = ReadFile(raw);
  ASSERT_GE(pixels.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(pixels[0]), 255) << "red";
  for (std::size_t at = 3; at < pixels.size(); at += 4) ASSERT_EQ(static_cast<unsigned char>(pixels[at]), 255) << "alpha at " << at;
}

}  // namespace
