// The program's side of the OpenGL module: the loader, and the functions of gl_context.h passed on
// to the module's own. The module defines the same functions for itself, hidden, so that neither
// copy can stand in for the other.
#include "platform/gfx/gl_module.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include "platform/gfx/gl_renderer.h"
#include "platform/dl/shared_library.h"

namespace platform::gfx {

namespace {

const std::string kNotLoaded = "the graphics libraries cannot be loaded: ";

// The module is kept until the program ends: contexts and surfaces made by it may be destroyed as
// late as that.
struct LoadedModule {
  SharedLibrary library;
  const GlModuleFunctions* functions = nullptr;
  std::string error;
};

const LoadedModule& Module() {
  static const LoadedModule* const module = [] {
    auto* loaded = new LoadedModule;
    loaded->library = SharedLibrary::BesideProgram(kGlModule);
    if (loaded->library.IsOpen()) {
      if (const auto entry = loaded->library.Find<GlModuleEntryFunction>(kGlModuleEntry))
        loaded->functions = entry();
    }
    if (!loaded->functions) loaded->error = loaded->library.Error();
    return loaded;
  }();
  return *module;
}

// The functions of a module that must be loaded already: something it made is being used.
const GlModuleFunctions& Loaded() { return *Module().functions; }

}  // namespace

const GlModuleFunctions* LoadedGlModule(std::string* error) {
  const LoadedModule& module = Module();
  if (!module.functions && error) *error = kNotLoaded + module.error;
  return module.functions;
}

void GuiThreadDeleter::operator()(QOffscreenSurface* surface) const {
  if (surface) Loaded().deleteSurface(surface);
}

void ForceSoftwareRenderer() {
  if (const GlModuleFunctions* module = LoadedGlModule(nullptr)) module->forceSoftwareRenderer();
}

SurfacePtr CreateOffscreenSurface(std::string* error) {
  const GlModuleFunctions* module = LoadedGlModule(error);
  return module ? module->createOffscreenSurface(error) : nullptr;
}

std::unique_ptr<QOpenGLContext> CreateDetachedContext(QOffscreenSurface* surface, std::string* error,
                                                      std::string* rendererName) {
  const GlModuleFunctions* module = LoadedGlModule(error);
  return module ? module->createDetachedContext(surface, error, rendererName) : nullptr;
}

void AdoptDetachedContext(QOpenGLContext& context) { Loaded().adoptDetachedContext(context); }

void DetachContext(QOpenGLContext& context) { Loaded().detachContext(context); }

void DestroyDetachedContext(std::unique_ptr<QOpenGLContext> context) {
  if (context) Loaded().destroyDetachedContext(std::move(context));
}

std::unique_ptr<GlRenderer> MakeGlRenderer(QOffscreenSurface* surface) { return Loaded().makeRenderer(surface); }

std::unique_ptr<QCoreApplication> MakeGuiApplication(int& argc, char** argv, std::string* error) {
  const GlModuleFunctions* module = LoadedGlModule(error);
  return module ? module->makeGuiApplication(argc, argv) : nullptr;
}

}  // namespace platform::gfx
