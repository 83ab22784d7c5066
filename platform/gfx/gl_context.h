// Making the OpenGL 3.3 core context and the offscreen surface it draws through. Qt requires the
// surface to be created and destroyed on the thread that owns the QGuiApplication; these helpers
// do so directly on that thread and through a queued call that they wait for from any other
// (which then needs the GUI thread's event loop running). Contexts are handed over without a thread, so the
// render thread can take them.
#pragma once

#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;

namespace platform::gfx {

// Destroys a surface on the GUI thread.
struct GuiThreadDeleter {
  void operator()(QOffscreenSurface* surface) const;
};
using SurfacePtr = std::unique_ptr<QOffscreenSurface, GuiThreadDeleter>;

// Makes every OpenGL context of the process from now on use Mesa's software renderer. Only
// contexts created after the call are affected; the setting stays for the process's lifetime.
void ForceSoftwareRenderer();

// Creates the offscreen surface on the GUI thread; none (with the reason in error) when there
// is no QGuiApplication or the platform cannot give a surface.
SurfacePtr CreateOffscreenSurface(std::string* error);

// Creates an OpenGL 3.3 core context that can draw to the surface, checks it by making it
// current once on the calling thread, and hands it back current nowhere and owned by no thread.
// rendererName receives the driver's name. None (with the reason) on failure.
std::unique_ptr<QOpenGLContext> CreateDetachedContext(QOffscreenSurface* surface, std::string* error,
                                                      std::string* rendererName);

// Takes a detached context, with its share group, onto the calling thread.
void AdoptDetachedContext(QOpenGLContext& context);
// Leaves the context and its share group to no thread, for another thread to adopt.
void DetachContext(QOpenGLContext& context);

// Takes a detached context onto the calling thread and destroys it.
void DestroyDetachedContext(std::unique_ptr<QOpenGLContext> context);

}  // namespace platform::gfx
