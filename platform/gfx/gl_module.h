// The OpenGL side of the device (gl_context.h, gl_renderer.h) lives in a module of its own,
// liborx_gl.so beside the program, loaded when the first surface, context, renderer or GUI
// application is made. A program that never draws, as orx-run without a view, then never loads
// Qt's GUI libraries and the thirty-odd libraries under them, which took half of its start-up.
// The functions of gl_context.h called from the program go through the module; the renderer's are
// virtual, so the program reaches them through the object the module made.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gl_context.h"

class QCoreApplication;

namespace platform::gfx {

class GlRenderer;

// The module's file name and the name of its one exported function.
inline constexpr char kGlModule[] = "liborx_gl.so";
inline constexpr char kGlModuleEntry[] = "OrxGlModuleFunctions";

// What the module gives: the functions of gl_context.h, the renderer's maker and the GUI
// application's.
struct GlModuleFunctions {
  void (*deleteSurface)(QOffscreenSurface* surface);
  void (*forceSoftwareRenderer)();
  SurfacePtr (*createOffscreenSurface)(std::string* error);
  std::unique_ptr<QOpenGLContext> (*createDetachedContext)(QOffscreenSurface* surface, std::string* error,
                                                           std::string* rendererName);
  void (*adoptDetachedContext)(QOpenGLContext& context);
  void (*detachContext)(QOpenGLContext& context);
  void (*destroyDetachedContext)(std::unique_ptr<QOpenGLContext> context);
  std::unique_ptr<GlRenderer> (*makeRenderer)(QOffscreenSurface* surface);
  std::unique_ptr<QCoreApplication> (*makeGuiApplication)(int& argc, char** argv);
};
using GlModuleEntryFunction = const GlModuleFunctions* (*)();

// The module's functions, loaded at the first call and kept until the program ends; null, with
// the loader's reason in error, when the module cannot be loaded.
const GlModuleFunctions* LoadedGlModule(std::string* error);

// The renderer of a device drawing through the surface (the module is loaded: a surface exists).
std::unique_ptr<GlRenderer> MakeGlRenderer(QOffscreenSurface* surface);

// The application object of a program that draws (a QGuiApplication); none, with the reason,
// when the module cannot be loaded. argc must outlive the application.
std::unique_ptr<QCoreApplication> MakeGuiApplication(int& argc, char** argv, std::string* error);

}  // namespace platform::gfx
