#include "platform/gfx/gl_context.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QThread>
#include <cstdlib>

#include "platform/sync/sync.h"

namespace platform::gfx {

namespace {

// Runs fn on the GUI thread and waits for it; false when there is no QGuiApplication. The wait
// uses an event of our own rather than Qt's blocking connection, so that the hand-back is visible
// to the thread sanitizer.
template <class Fn>
bool RunOnGuiThread(Fn fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QGuiApplication*>(app)) return false;
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  platform::Event done(platform::Event::ResetMode::Manual);
  QMetaObject::invokeMethod(
      app,
      [&fn, &done] {
        fn();
        done.Set();
      },
      Qt::QueuedConnection);
  done.Wait();
  return true;
}

QSurfaceFormat DeviceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  // Drawing goes to a frame buffer object of its own; the surface needs no buffers.
  format.setDepthBufferSize(0);
  format.setStencilBufferSize(0);
  format.setAlphaBufferSize(0);
  return format;
}

}  // namespace

void GuiThreadDeleter::operator()(QOffscreenSurface* surface) const {
  if (!surface) return;
  if (!RunOnGuiThread([surface] { delete surface; })) delete surface;
}

void ForceSoftwareRenderer() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }

SurfacePtr CreateOffscreenSurface(std::string* error) {
  QOffscreenSurface* surface = nullptr;
  const bool onGui = RunOnGuiThread([&surface] {
    surface = new QOffscreenSurface;
    surface->setFormat(DeviceFormat());
    surface->create();
  });
  if (!onGui) {
    if (error) *error = "no QGuiApplication: the graphics device needs one";
    return nullptr;
  }
  SurfacePtr result(surface);
  if (!result->isValid()) {
    if (error) *error = "the platform cannot create an offscreen surface";
    return nullptr;
  }
  return result;
}

std::unique_ptr<QOpenGLContext> CreateDetachedContext(QOffscreenSurface* surface, std::string* error,
                                                      std::string* rendererName) {
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(DeviceFormat());
  if (!context->create()) {
    if (error) *error = "cannot create an OpenGL context";
    return nullptr;
  }
  const QSurfaceFormat got = context->format();
  if (got.version() < qMakePair(3, 3) || got.profile() != QSurfaceFormat::CoreProfile) {
    if (error) *error = "OpenGL 3.3 core profile is not available";
    return nullptr;
  }
  if (!context->makeCurrent(surface)) {
    if (error) *error = "cannot make the OpenGL context current";
    return nullptr;
  }
  if (rendererName) {
    const auto* name = context->functions()->glGetString(GL_RENDERER);
    *rendererName = name ? reinterpret_cast<const char*>(name) : "";
  }
  context->doneCurrent();
  DetachContext(*context);
  return context;
}

// The share group moves with its context: Qt frees the group with its last context at once only
// on the thread the group belongs to, and otherwise posts its deletion there. Left to the thread
// that created it, which may have ended, the group would never be freed.
void AdoptDetachedContext(QOpenGLContext& context) {
  QThread* current = QThread::currentThread();
  if (context.thread() == nullptr) context.moveToThread(current);
  if (QOpenGLContextGroup* group = context.shareGroup(); group && group->thread() == nullptr)
    group->moveToThread(current);
}

void DetachContext(QOpenGLContext& context) {
  context.moveToThread(nullptr);
  if (QOpenGLContextGroup* group = context.shareGroup(); group && group->thread() == QThread::currentThread())
    group->moveToThread(nullptr);
}

void DestroyDetachedContext(std::unique_ptr<QOpenGLContext> context) {
  if (!context) return;
  AdoptDetachedContext(*context);
  context.reset();
}

}  // namespace platform::gfx
