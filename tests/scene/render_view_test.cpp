// The render view's core on a real device under Xvfb: registration counted by test objects, device
// creation and its failure, the frame the render thread presents, resize, loss and restore through
// the loss hook, the shadow check, and the end of the view.
#include "scene/render_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scene/render_object.h"
#include "scene/render_resource.h"
#include "script/global_mutexes.h"
#include "tests/support/fake_main_frame.h"

namespace {

namespace gfx = platform::gfx;
using namespace std::chrono_literals;

// The calls a test object received, in order, for all test objects together.
class CallLog {
public:
  // Calls can arrive on the render thread as well as on the test's or a script's, so each entry
  // goes in under the lock.
  void Add(const std::wstring& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  }
  std::vector<std::wstring> Entries() const {
    // A copy is taken under the lock, so the caller can compare the list while other threads go on
    // adding to it.
    std::lock_guard lock(mutex_);
    return entries_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::wstring> entries_;
};

// A drawable that counts what the view asks of it.
class TestDrawable : public CRenderObject {
public:
  // The log is borrowed and may be null; then the calls are only counted.
  explicit TestDrawable(CallLog* log = nullptr) : log_(log) {}
  std::wstring AsTypeName() override { return L"TestDrawable"; }
  void RestoreDeviceObjects(gfx::Device*) override { ++restores; }
  void ReleaseDeviceObjects(gfx::Device*) override {
    ++releases;
    if (log_) log_->Add(L"release");
  }
  void Draw(gfx::Device*) override {
    ++draws;
    if (drawHook) drawHook();
  }
  // The two kinds of call are kept apart: a reset goes to frameResets, an ordinary step to frames,
  // so OnFrame(false) twice leaves frames at 2 and frameResets at 0.
  void OnFrame(bool reset) override { reset ? ++frameResets : ++frames; }
  void Reset() override {
    CRenderObject::Reset();
    ++resets;
    if (log_) log_->Add(L"reset");
  }

  // Atomic because the render thread can count draws while the test thread reads them.
  std::atomic<int> restores{0}, releases{0}, draws{0}, resets{0}, frames{0}, frameResets{0};
  // Runs inside Draw on the drawing thread. No lock guards it, so set it before the object is
  // added to the view.
  std::function<void()> drawHook;

private:
  CallLog* log_;
};

// A light or texture stand-in; an environment texture when asked.
class TestResource : public CRenderResource {
public:
  explicit TestResource(bool environment = false, CallLog* log = nullptr) : environment_(environment), log_(log) {}
  std::wstring AsTypeName() override { return L"TestResource"; }
  void RestoreDeviceObjects(gfx::Device*) override { ++restores; }
  void ReleaseDeviceObjects(gfx::Device*) override {
    ++releases;
    if (log_) log_->Add(L"release");
  }
  // Only whether it is one matters to the view.
  CEnvTexture* AsEnvTexture() override { return environment_ ? reinterpret_cast<CEnvTexture*>(this) : nullptr; }
  void Reset() override {
    CRenderResource::Reset();
    ++resets;
    if (log_) log_->Add(L"reset");
  }

  std::atomic<int> restores{0}, releases{0}, resets{0};

private:
  // Fixed at construction, so AsEnvTexture gives the same answer when the object is added and when
  // it is removed.
  bool environment_;
  CallLog* log_;
};

// Serves the user-interface thread's events until the test holds or the time runs out.
bool PumpUntil(const std::function<bool()>& test, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The test is asked before the clock, so a condition that already holds succeeds without serving
  // an event. The clock is read only between passes, so a long event handler can stretch the wait
  // past the timeout.
  while (!test()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents returns at once when nothing is pending; the pause keeps this loop from
    // spinning and leaves time to the render thread.
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Counts how often a text occurs in another.
int Occurrences(const std::wstring& text, const std::wstring& part) {
  int count = 0;
  // The search goes on behind each match, so overlapping ones count once: "aa" in "aaa" gives 1.
  // The part must not be empty, or the position would not advance.
  for (std::size_t at = 0; (at = text.find(part, at)) != std::wstring::npos; at += part.size()) ++count;
  return count;
}

// Holds a view with a fake main frame and the test objects. Members are destroyed in reverse
// order: the view goes first, then the objects it may have pointed to, then the frame that takes
// its output. Keep view_ declared last.
class RenderViewTest : public ::testing::Test {
protected:
  static constexpr std::uint32_t kWidth = 64;
  static constexpr std::uint32_t kHeight = 48;

  ~RenderViewTest() override {
    // Ends the view while the objects and the frame still exist. A test may have called OnDestroy
    // itself, so this can be the second call.
    view_->OnDestroy();
    // The option is global; without this, a test that sets it would change the device choice of
    // the tests after it.
    g_softwareVertexProcessing = false;
  }

  // The window as Qt shows it: created, sized, then started.
  void Open(std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
    view_->OnCreate();
    view_->OnSize(width, height);
    view_->OnStart();
  }

  // Waits until the render thread presented a frame after the ones counted now.
  bool WaitForNextFrame() {
    // A frame already being drawn when the count is read also ends the wait.
    const std::uint64_t before = view_->PresentedFrames();
    return PumpUntil([&] { return view_->PresentedFrames() > before; });
  }

  std::wstring Output() const { return frame_.PaneText(kOutputPane); }

  // A test object that lives until the view has gone.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    // Each object has its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    objects_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T&>(*objects_.back());
  }

  // Registers an object as a script thread does.
  void Add(CGraphicObject* object) {
    CMutexLock lock(g_renderViewMutex);
    g_renderView->AddObject(object);
  }
  void Remove(CGraphicObject* object) {
    CMutexLock lock(g_renderViewMutex);
    g_renderView->RemoveObject(object);
  }

  FakeMainFrame frame_;
  ScopedMainFrame scopedFrame_{frame_};
  std::vector<std::unique_ptr<CGraphicObject>> objects_;
  std::unique_ptr<CRenderView> view_ = std::make_unique<CRenderView>();
};

// --- Registration --------------------------------------------------------------------------------

TEST_F(RenderViewTest, RegisteringTwiceKeepsOneEntryAndRestoresOnce) {
  Open();
  auto& drawable = Make<TestDrawable>();
  auto& texture = Make<TestResource>();
  auto& environment = Make<TestResource>(true);
  for (int i = 0; i < 2; ++i) {
    Add(&drawable);
    Add(&texture);
    Add(&environment);
  }
  // Both resources are in the resource count, and the environment one is counted a second time on
  // its own: 2 and 1 here, 1 and 0 once it is removed.
  EXPECT_EQ(view_->DrawableCount(), 1u);
  EXPECT_EQ(view_->ResourceCount(), 2u);
  EXPECT_EQ(view_->EnvTextureCount(), 1);
  // Adding restores the object before AddObject returns, so no frame has to be waited for.
  EXPECT_EQ(drawable.restores, 1);
  EXPECT_EQ(texture.restores, 1);

  Remove(&environment);
  EXPECT_EQ(view_->EnvTextureCount(), 0);
  EXPECT_EQ(view_->ResourceCount(), 1u);
  Remove(&drawable);
  EXPECT_EQ(view_->DrawableCount(), 0u);
  // One removal undoes both registrations, with a single release and a single reset.
  EXPECT_EQ(drawable.releases, 1);
  EXPECT_EQ(drawable.resets, 1);
}

TEST_F(RenderViewTest, ARemovedResourceIsResetAfterItsRelease) {
  Open();
  // The log dies at the end of the body, before the fixture ends the view. The light has to be
  // removed by then, or its release would write to a log that is gone.
  CallLog log;
  auto& light = Make<TestResource>(false, &log);
  Add(&light);
  Remove(&light);
  EXPECT_EQ(log.Entries(), (std::vector<std::wstring>{L"release", L"reset"}));
  // Removing what is not registered does nothing.
  Remove(&light);
  auto& stranger = Make<TestDrawable>();
  Remove(&stranger);
  EXPECT_EQ(light.releases, 1);
  // The counts cannot go below zero, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(stranger.releases + stranger.resets, 0);
}

// --- Device creation -----------------------------------------------------------------------------

class FailingDeviceTest : public RenderViewTest {
protected:
  FailingDeviceTest() {
    // Replaces the fixture's view before OnCreate is called on it. The lambda writes to tries,
    // which is destroyed before the base destructor ends the view, so OnDestroy must not ask for a
    // device.
    view_ = std::make_unique<CRenderView>(
        [this](const gfx::PresentParameters&, const gfx::CreateOptions& options, std::string* error) {
          tries.push_back(options.softwareVertexProcessing);
          *error = "no display";
          return std::unique_ptr<gfx::Device>();
        });
  }
  std::vector<bool> tries;
};

TEST_F(FailingDeviceTest, EveryKindIsTriedThenNothingIsRegisteredOrTouched) {
  Open();
  // The hardware kind is tried first, then software. Each failure writes a line of its own, and
  // the closing line, the one with "found", follows when no kind is left.
  EXPECT_EQ(tries, (std::vector<bool>{false, true}));
  EXPECT_EQ(Output(), L"No suitable output device for rendering\r\nNo suitable output device for rendering\r\n"
                      L"No suitable output device found for rendering\r\n");
  EXPECT_EQ(view_->GetDeviceState(), gfx::Result::InvalidDevice);
  EXPECT_FALSE(view_->OnPaint());
  EXPECT_TRUE(view_->IsRetryTimerRunning());

  auto& box = Make<TestDrawable>();
  auto& light = Make<TestResource>();
  auto& environment = Make<TestResource>(true);
  Add(&box);
  Add(&light);
  Add(&environment);
  // Without a device AddObject leaves the object out of the lists, and the removals below find
  // nothing to release.
  EXPECT_EQ(view_->DrawableCount() + view_->ResourceCount(), 0u);
  EXPECT_EQ(view_->EnvTextureCount(), 0);
  Remove(&box);
  Remove(&light);
  EXPECT_EQ(box.restores + box.releases + box.resets + light.restores + light.releases + light.resets, 0);
}

TEST_F(FailingDeviceTest, TheSoftwareOptionTriesOnlySoftware) {
  // Has to be set before Open, which makes the device.
  g_softwareVertexProcessing = true;
  Open();
  EXPECT_EQ(tries, std::vector<bool>{true});
  EXPECT_EQ(Occurrences(Output(), L"No suitable output device found for rendering\r\n"), 1);
}

// --- Frames --------------------------------------------------------------------------------------

TEST_F(RenderViewTest, WithoutASceneTheFrameIsClearedToLightGreyAtTheClientSize) {
  Open();
  auto& drawable = Make<TestDrawable>();
  Add(&drawable);
  view_->SetDirty();
  ASSERT_TRUE(WaitForNextFrame());
  const platform::Image picture = view_->GetPresentedImage();
  ASSERT_EQ(picture.width, static_cast<int>(kWidth));
  ASSERT_EQ(picture.height, static_cast<int>(kHeight));
  const std::uint8_t* pixel = picture.Pixel(kWidth / 2, kHeight / 2);
  // The picture's bytes come as red, green, blue; they are packed into one colour value with alpha
  // set to 255 instead of read. A red of 0xC0 becomes 0x00C00000. The test drawable paints
  // nothing, so the clear colour is what remains at the centre.
  EXPECT_EQ((0xFFu << 24) | (pixel[0] << 16) | (pixel[1] << 8) | pixel[2], CRenderView::kDefaultBackground);
  EXPECT_GE(drawable.draws, 1);
}

TEST_F(RenderViewTest, AResizeResetsTheDeviceAndAsksForAFrame) {
  Open();
  auto& drawable = Make<TestDrawable>();
  Add(&drawable);
  // Lets the view come to rest first, so that the new picture below is owed to the resize and not
  // to a frame still due.
  ASSERT_TRUE(PumpUntil([&] { return !view_->IsDirty() && view_->PresentedFrames() > 0; }));

  view_->OnSize(80, 40);
  EXPECT_EQ(view_->GetDevice()->GetPresentParameters().backBufferWidth, 80u);
  EXPECT_EQ(drawable.releases, 1);
  // One restore came from adding the object, the second from the reset.
  EXPECT_EQ(drawable.restores, 2);
  EXPECT_TRUE(view_->IsRenderingEnabled());
  ASSERT_TRUE(PumpUntil([&] { return view_->GetPresentedImage().width == 80; }));
  EXPECT_EQ(view_->GetPresentedImage().height, 40);
}

TEST_F(RenderViewTest, ALostDeviceShowsNoRenderingUntilTheRetryResetsIt) {
  Open();
  auto& drawable = Make<TestDrawable>();
  auto& light = Make<TestResource>();
  Add(&drawable);
  Add(&light);
  view_->GetDevice()->SimulateLoss(2);
  EXPECT_EQ(view_->TestDevice(), gfx::Result::DeviceLost);
  EXPECT_FALSE(view_->OnPaint());
  EXPECT_TRUE(view_->IsRetryTimerRunning());
  // A lost device is not reset by a resize; the retry resets it to the size then current.
  view_->OnSize(90, 50);
  // The device keeps its old width of 64 while the view remembers 90 for the retry.
  EXPECT_EQ(view_->GetDevice()->GetPresentParameters().backBufferWidth, kWidth);

  // The retry needs this thread's events, so the wait has to pump them.
  ASSERT_TRUE(PumpUntil([&] { return view_->GetDeviceState() == gfx::Result::Ok; }));
  EXPECT_FALSE(view_->IsRetryTimerRunning());
  EXPECT_TRUE(view_->OnPaint());
  EXPECT_EQ(view_->GetDevice()->GetPresentParameters().backBufferWidth, 90u);
  EXPECT_EQ(drawable.restores, 2);
  EXPECT_EQ(light.restores, 2);
  EXPECT_EQ(light.releases, 1);
  ASSERT_TRUE(PumpUntil([&] { return view_->GetPresentedImage().width == 90; }));
}

TEST_F(RenderViewTest, WaitFrameDrawsOneFrameWhileRenderingIsOff) {
  Open();
  auto& drawable = Make<TestDrawable>();
  Add(&drawable);
  // WaitFrame is called with the view mutex held, as a script's thread holds it.
  CMutexLock lock(g_renderViewMutex);
  view_->SetRenderingEnabled(false);
  const std::uint64_t before = view_->PresentedFrames();
  view_->WaitFrame(true);
  EXPECT_GT(view_->PresentedFrames(), before);
  EXPECT_FALSE(view_->IsRenderingEnabled());
  // One WaitFrame is one step of the scene, however many frames the view drew by itself before it.
  EXPECT_EQ(drawable.frames, 1);
}

// --- The shadow check ----------------------------------------------------------------------------

TEST_F(RenderViewTest, ShadowsArePossibleWithTheDeviceDepthStencil) {
  Open();
  EXPECT_TRUE(view_->IsStencilAvailable());
  EXPECT_EQ(Occurrences(Output(), L"W204"), 0);
}

TEST_F(RenderViewTest, AnotherDepthStencilWarnsAtTheFirstResetAndAtEveryRunStart) {
  // Set before Open because the first reset makes the check.
  view_->SetReportedDepthStencilFormat(gfx::Format::X8R8G8B8);
  Open();
  const std::wstring warning =
      L"\r\nW204: No shadow rendering possible, use 32 bits color quality display setting\r\n";
  // Compares the whole pane, so any other output while opening would fail here too.
  EXPECT_EQ(Output(), warning);
  EXPECT_FALSE(view_->IsStencilAvailable());
  // A later reset does not warn again; a run start does.
  view_->OnSize(70, 30);
  EXPECT_EQ(Occurrences(Output(), L"W204"), 1);
  CMutexLock lock(g_renderViewMutex);
  view_->CheckStencil();
  EXPECT_EQ(Occurrences(Output(), L"W204"), 2);
}

// --- Runs ----------------------------------------------------------------------------------------

TEST_F(RenderViewTest, ARunStartedBeforeTheFirstResizeStillGetsAPictureAfterIt) {
  // The window has no size yet when the device is made: the first reset waits for one.
  Open(0, 0);
  auto& drawable = Make<TestDrawable>();
  {
    CMutexLock lock(g_renderViewMutex);
    // The device steps of a run's start, taken while there is still no size to reset to. No line
    // below switches rendering on again or marks the view dirty, so the picture has to follow from
    // the resize alone.
    view_->SetRenderingEnabled(false);
    view_->InvalidateDeviceObjects();
    view_->DeleteDeviceObjects();
    view_->CheckStencil();
    view_->RestoreDeviceObjects();
    view_->AddObject(&drawable);
  }
  view_->OnSize(kWidth, kHeight);
  EXPECT_EQ(view_->GetDeviceState(), gfx::Result::Ok);
  EXPECT_EQ(view_->GetDevice()->GetPresentParameters().backBufferWidth, kWidth);
  ASSERT_TRUE(PumpUntil([&] { return view_->GetPresentedImage().width == static_cast<int>(kWidth); }));
  EXPECT_GE(drawable.draws, 1);
}

// --- The end of the view -------------------------------------------------------------------------

TEST_F(RenderViewTest, DestroyingWaitsForAFrameInProgressHoweverLongItTakes) {
  Open();
  auto& slow = Make<TestDrawable>();
  std::atomic<bool> started{false}, finished{false};
  // The pause of 2.5 seconds lies between the two flags: a destroy that gave up sooner would
  // return with finished still false. The hook refers to locals of this body, so the drawing must
  // be over before the body ends.
  slow.drawHook = [&] {
    started = true;
    std::this_thread::sleep_for(2500ms);
    finished = true;
  };
  Add(&slow);
  view_->SetDirty();
  // Makes sure that OnDestroy is called in the middle of the draw.
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  view_->OnDestroy();
  EXPECT_TRUE(finished);
  EXPECT_EQ(view_->GetDevice(), nullptr);
  EXPECT_EQ(g_renderView, nullptr);
}

TEST_F(RenderViewTest, ObjectsComeAndGoFromAScriptThreadWhileTheRenderThreadDrawsThem) {
  Open();
  std::vector<TestDrawable*> drawables;
  for (int i = 0; i < 8; ++i) drawables.push_back(&Make<TestDrawable>());
  std::atomic<bool> stop{false};
  std::thread script([&] {
    for (int round = 0; !stop; ++round) {
      CMutexLock lock(g_renderViewMutex);
      // Eight objects against a cycle of three give every object both calls within 24 rounds:
      // object 0 is added in round 0, removed in 8 and added in 16. Repeated adds (object 2 in
      // rounds 10 and 18) and a removal of something not registered (object 5 in round 5) occur as
      // well.
      TestDrawable* object = drawables[round % drawables.size()];
      if (round % 3 == 2) {
        g_renderView->RemoveObject(object);
      } else {
        g_renderView->AddObject(object);
      }
      g_renderView->SetDirty();
      // Freed before the pause, so the render thread can get the mutex between rounds.
      lock.Unlock();
      std::this_thread::sleep_for(1ms);
    }
  });
  const std::uint64_t before = view_->PresentedFrames();
  // The result is checked only after the join: leaving the body with the thread still joinable
  // would end the whole program.
  PumpUntil([&] { return view_->PresentedFrames() >= before + 5; });
  stop = true;
  script.join();
  int draws = 0;
  for (const TestDrawable* drawable : drawables) draws += drawable->draws;
  EXPECT_GE(view_->PresentedFrames(), before + 5);
  EXPECT_GT(draws, 0);
}

}  // namespace
