// The graphics tests need a QGuiApplication (Qt makes OpenGL surfaces only with one), so they
// bring their own main. Listing the tests needs no display; running them does, and fails at once
// with a clear message when there is none.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <QOpenGLContext>
#include <cstring>

#include "platform/gfx/gl_context.h"

namespace {

// Mesa unloads its driver when the last context goes. What the driver's own globals still hold
// then looks leaked to the leak check at exit, with no module left to name. Every driver that has
// been loaded stays loaded, so the check sees those blocks as held.
int KeepDriverLoaded(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/dri/") != nullptr)
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

// Loads the drivers with a context of their own before any test runs, and keeps them; a test
// that brings in another driver has it kept when it ends.
class DriverKeeper : public ::testing::EmptyTestEventListener {
public:
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    platform::gfx::SurfacePtr surface = platform::gfx::CreateOffscreenSurface(nullptr);
    if (surface) platform::gfx::DestroyDetachedContext(platform::gfx::CreateDetachedContext(surface.get(), nullptr, nullptr));
    Keep();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { Keep(); }
  static void Keep() { dl_iterate_phdr(KeepDriverLoaded, nullptr); }
};

}  // namespace
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "The graphics tests need a display: run them under xvfb-run -a.\n");
    return 1;
  }
  QGuiApplication app(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
  ::testing::UnitTest::GetInstance()->listeners().Append(new DriverKeeper);
#endif
  return RUN_ALL_TESTS();
}
