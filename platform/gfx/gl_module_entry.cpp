// The OpenGL module's one exported function (see gl_module.h). Everything else in the module is
// hidden, so that its calls among its own functions stay inside it.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "platform/gfx/gl_module.h"
#include "platform/gfx/gl_renderer.h"

namespace {

using namespace platform::gfx;

const GlModuleFunctions kFunctions = {
    [](QOffscreenSurface* surface) { GuiThreadDeleter()(surface); },
    &ForceSoftwareRenderer,
    &CreateOffscreenSurface,
    &CreateDetachedContext,
    &AdoptDetachedContext,
    &DetachContext,
    &DestroyDetachedContext,
    [](QOffscreenSurface* surface) { return std::make_unique<GlRenderer>(surface); },
    [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
      return std::make_unique<QGuiApplication>(argc, argv);
    },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const GlModuleFunctions* OrxGlModuleFunctions() {
  return &kFunctions;
}
