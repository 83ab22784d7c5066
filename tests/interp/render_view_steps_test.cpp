// What a run, a pause, an immediate line and external code ask of the render view, in order,
// seen through a render view that logs its calls.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interp/execution_control.h"
#include "platform/gfx/device_core.h"
#include "scene/vertex_buffer_pool.h"
#include "script/source_position.h"
#include "tests/interp/execution_test_host.h"
#include "tests/support/fake_main_frame.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/temp_folder.h"

namespace {

// Upper bound in milliseconds for each wait, so a run that hangs fails the test instead of
// blocking it.
constexpr platform::Milliseconds kLongMs = 30000;

using Log = std::vector<std::wstring>;

// Installs view_ as the global render view for one test. A test runs something through control_,
// then uses Take to compare the entries logged since the last look.
class RenderViewStepsTest : public ::testing::Test {
protected:
  // The body runs after the members are built, so control_ is created before the global points at
  // view_.
  RenderViewStepsTest() { g_renderView = &view_; }
  // The control goes first, while the view it may still call is installed. The global view and
  // source position are then reset, because they outlive the fixture.
  ~RenderViewStepsTest() override {
    control_.reset();
    g_renderView = nullptr;
    SetSourcePosition(-1, -1, -1);
  }

  // The index returned identifies the document both to Start and to the breakpoints.
  std::int32_t Document(const std::string& name, const std::wstring& text) {
    return host_.GetFileIndex(folder_.Write(name, text));
  }

  // Tests read the log straight after this without polling, so it must not return before the run's
  // closing entries are in.
  void RunToEnd(std::int32_t fileIndex) {
    ASSERT_TRUE(control_->Start(fileIndex));
    ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  }

  // The view's log since the last call, restricted to the entries named.
  Log Take(const std::set<std::wstring>& kinds) {
    const Log all = view_.LogCopy();
    Log taken;
    // Entries of other kinds are skipped for good: seen_ moves past them too, so a later Take with
    // another set does not find them.
    for (std::size_t i = seen_; i < all.size(); ++i)
      if (kinds.count(all[i])) taken.push_back(all[i]);
    seen_ = all.size();
    return taken;
  }

  static inline const std::set<std::wstring> kRunStart = {L"rendering off", L"invalidate", L"delete device objects",
                                                         L"check stencil", L"restore", L"back view"};
  static inline const std::set<std::wstring> kDrawing = {L"rendering on", L"rendering off", L"dirty",
                                                        L"close capture"};

  // Declared before view_, which receives it at construction; likewise host_ precedes frame_ and
  // control_.
  Log log_;
  CFakeRenderView view_{log_};
  std::size_t seen_ = 0;
  CTempFolder folder_;
  CTestExecutionHost host_;
  ScopedMainFrame frame_{host_};
  CExecutionControl::Ptr control_ = CExecutionControl::Create(host_);
};

TEST_F(RenderViewStepsTest, ARunStartPreparesTheViewAndShowsTheBackViewOnlyForAnotherDocument) {
  const std::int32_t first = Document("first.orx", L"var a = 1;\n");
  const std::int32_t second = Document("second.orx", L"var b = 2;\n");
  // A fresh start logs "rendering off" twice, whereas going on from a pause logs it once.
  const Log prepared = {L"rendering off", L"rendering off", L"invalidate", L"delete device objects",
                        L"check stencil", L"restore"};
  Log withBackView = prepared;
  withBackView.push_back(L"back view");

  RunToEnd(first);
  EXPECT_EQ(Take(kRunStart), withBackView);
  RunToEnd(first);
  EXPECT_EQ(Take(kRunStart), prepared);
  RunToEnd(second);
  EXPECT_EQ(Take(kRunStart), withBackView);
  // The comparison is with the document of the previous run, not with all that ever ran: first.orx
  // counts as another document again after second.orx.
  RunToEnd(first);
  EXPECT_EQ(Take(kRunStart), withBackView);
}

TEST_F(RenderViewStepsTest, TheEndOfARunClosesTheCaptureAndLetsTheViewDrawAgain) {
  // The second text does not parse, so the same ending is required of a run that fails.
  for (const std::wstring text : {L"var a = 1;\n", L"var a = ;\n"}) {
    RunToEnd(Document("end.orx", text));
    Log drawing = Take(kDrawing);
    // Guards the iterator arithmetic below, which steps back three entries from the end.
    ASSERT_GE(drawing.size(), 3u);
    EXPECT_EQ(Log(drawing.end() - 3, drawing.end()), (Log{L"close capture", L"rendering on", L"dirty"}));
    // Before the end the view only ever drew nothing on its own.
    for (auto it = drawing.begin(); it != drawing.end() - 3; ++it) EXPECT_EQ(*it, L"rendering off");
  }
}

TEST_F(RenderViewStepsTest, APauseLetsTheViewDrawUntilTheRunGoesOn) {
  const std::int32_t document = Document("pause.orx", L"var a = 1;\nvar b = 2;\nvar c = 3;\n");
  host_.breakpoints.Set(document, 2, true);
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunState([](int state) { return state == kRunBreak; }, kLongMs));
  // The pause asks the view after it showed the line: the view's own log is polled.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongMs);
  // The empty check must come first, since back() on an empty log is undefined.
  for (Log all = view_.LogCopy(); all.empty() || all.back() != L"dirty"; all = view_.LogCopy()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Also moves seen_ past the start and the pause, so the last Take sees only what follows the
  // resume.
  Log paused = Take(kDrawing);
  ASSERT_GE(paused.size(), 2u);
  EXPECT_EQ(Log(paused.end() - 2, paused.end()), (Log{L"rendering on", L"dirty"}));

  // On a paused run Start continues it: one "rendering off", then the three closing entries.
  ASSERT_TRUE(control_->Start(document));
  ASSERT_TRUE(control_->WaitForRunEnd(kLongMs));
  EXPECT_EQ(Take(kDrawing), (Log{L"rendering off", L"close capture", L"rendering on", L"dirty"}));
}

TEST_F(RenderViewStepsTest, ImmediateLinesAndExternalCodeAskForAFrame) {
  // The variable and the handler stay in the root context after the run, and the steps below use
  // both.
  RunToEnd(Document("idle.orx", L"var a = 1;\nfunction onEvent(x) { a = x; };\n"));
  // Discards the run's own entries, so that each later Take holds the effect of a single action.
  Take(kDrawing);

  ASSERT_TRUE(control_->ExecuteImmediate(L"a = 2"));
  ASSERT_TRUE(control_->WaitForImmediateEnd(kLongMs));
  EXPECT_EQ(Take(kDrawing), Log{L"dirty"});

  const int cookie = control_->ExternalLock(0);
  // The evaluations below need the cookie of a lock that was obtained.
  ASSERT_NE(cookie, 0);
  std::wstring error;
  platform::CVariant result;
  control_->EvaluateExternal(error, cookie, L"a = 3;", result);
  EXPECT_EQ(Take(kDrawing), Log{L"dirty"});
  // A failing evaluation changes what it did so far: a frame all the same.
  EXPECT_TRUE(control_->EvaluateExternal(error, cookie, L"a = ;", result));
  EXPECT_EQ(Take(kDrawing), Log{L"dirty"});
  control_->ExternalUnlock(cookie);

  // The event of an automation object runs its handler in a lock of its own.
  control_->CallEventHandler(
      [this](value& handler) { return control_->GetRootContext().Lookup(L"onEvent", handler, 0, false); },
      {platform::CVariant::I4(4)});
  EXPECT_EQ(Take(kDrawing), Log{L"dirty"});
}

TEST_F(RenderViewStepsTest, ARunStartFreesTheVertexBuffersNoObjectUses) {
  auto core = std::make_shared<platform::gfx::DeviceCore>();
  // The factory ignores its device argument, which is why AcquireStorage can be given a null
  // device here.
  g_vertexBufferPool = new CVertexBufferPool([&](platform::gfx::Device*, std::uint32_t length, std::uint32_t usage) {
    return std::make_shared<platform::gfx::VertexBuffer>(core, length, usage, kDrawnVertexFvf,
                                                         platform::gfx::Pool::Managed);
  });
  // Different lengths, 36 and 100, let EntriesFor tell the two buffers apart after the run.
  VertexBufferSlot used, unused;
  g_vertexBufferPool->AcquireStorage(nullptr, used, 36);
  g_vertexBufferPool->AcquireStorage(nullptr, unused, 100);
  // Only the buffer of 100 is given back; the one of 36 still has its user when the run starts and
  // must survive.
  g_vertexBufferPool->GiveBack(unused);

  RunToEnd(Document("pool.orx", L"var a = 1;\n"));
  EXPECT_NE(g_vertexBufferPool->EntriesFor(36), nullptr);
  EXPECT_EQ(g_vertexBufferPool->EntriesFor(100), nullptr);
  CVertexBufferPool::Delete(g_vertexBufferPool);
}

}  // namespace
