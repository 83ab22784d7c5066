// Runs of execution control with the real render view: the run's start goes through the view's
// device steps (the shadow check among them) and its end lets the view draw on its own again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "interp/execution_control.h"
#include "scene/render_view.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

int Occurrences(const std::wstring& text, const std::wstring& part) {
  int count = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::wstring::npos; at += part.size()) ++count;
  return count;
}

TEST(RenderViewRunTest, EveryRunWarnsAfterItsBannerWhenNoShadowsArePossibleAndEndsDrawing) {
  CTempFolder folder;
  CTestExecutionHost host;
  ScopedMainFrame frame(host);
  CRenderView view;
  view.SetReportedDepthStencilFormat(platform::gfx::Format::X8R8G8B8);
  view.OnCreate();
  view.OnSize(64, 48);
  view.OnStart();
  ASSERT_EQ(view.GetDeviceState(), platform::gfx::Result::Ok);
  EXPECT_EQ(Occurrences(host.PaneText(kOutputPane), L"W204"), 1);

  {
    CExecutionControl::Ptr control = CExecutionControl::Create(host);
    const std::int32_t document = host.GetFileIndex(folder.Write("run.orx", L"var a = 1;\n"));
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(control->Start(document));
      ASSERT_TRUE(control->WaitForRunEnd(30000));
      const std::wstring output = host.PaneText(kOutputPane);
      EXPECT_EQ(Occurrences(output, L"W204"), 1) << "run " << run;
      EXPECT_LT(output.find(L"Orrikan version"), output.find(L"W204")) << "run " << run;
      EXPECT_TRUE(view.IsRenderingEnabled());
    }
    // The view draws the final scene on its own.
    const std::uint64_t before = view.PresentedFrames();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (view.PresentedFrames() == before && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(view.PresentedFrames(), before);
  }
  view.OnDestroy();
}

}  // namespace
