// The OpenGL side of the device, used only on the render thread: it owns the context while the
// thread holds it, the shader pair, the back buffer (a frame buffer object with an RGB8 colour
// buffer and a depth24/stencil8 buffer), and one OpenGL object per vertex buffer, texture and
// depth surface it has seen, which it creates and fills on first use and frees when the device
// reports the resource gone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/device_core.h"
#include "platform/gfx/device_state.h"
#include "platform/gfx/gfx_types.h"
#include "platform/gfx/lights.h"
#include "platform/gfx/matrices.h"
#include "platform/gfx/render_states.h"
#include "platform/image/image.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace platform::gfx {

// What the render thread needs before it issues OpenGL calls.
struct PrepareJob {
  std::uint64_t generation = 0;             // the context generation the device expects
  std::unique_ptr<QOpenGLContext> context;  // a detached context to take, if one is waiting
  std::uint32_t width = 0;                  // back-buffer size
  std::uint32_t height = 0;
  std::vector<GarbageItem> garbage;         // OpenGL objects to free
};

// The render target of a draw or clear.
struct TargetJob {
  std::uint64_t cubeId = 0;  // 0: the back buffer
  std::uint32_t edge = 0;
  CubeFace face = CubeFace::PositiveX;
  std::uint64_t depthId = 0;
};

// New contents for a vertex buffer: the whole buffer, or the changed range.
struct BufferUpload {
  bool whole = false;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// What one Clear needs.
struct ClearJob {
  TargetJob target;
  Viewport viewport;
  std::uint32_t flags = 0;
  ArgbColor color = 0;
  float z = 1.0f;
  std::uint32_t stencil = 0;
};

// Everything one DrawPrimitive needs, copied out of the device state.
struct DrawJob : PipelineStates {
  std::vector<Light> lights;
  int textureKind = 0;  // 0 none, 1 flat, 2 cube
  std::uint64_t textureId = 0;
  std::uint32_t textureWidth = 0;  // the edge for a cube
  std::uint32_t textureHeight = 0;
  bool uploadTexture = false;
  std::vector<std::uint32_t> texels;
  std::uint64_t bufferId = 0;
  std::uint32_t bufferLength = 0;
  bool uploadBuffer = false;
  BufferUpload buffer;
  std::uint32_t streamOffset = 0;
  std::uint32_t stride = 0;
  std::uint32_t fvf = 0;
  Viewport viewport;
  TargetJob target;
  PrimitiveType primitive = PrimitiveType::TriangleList;
  std::uint32_t startVertex = 0;
  std::uint32_t vertexCount = 0;

  // Reads of single states.
  std::uint32_t Get(RenderState s) const { return renderStates[static_cast<std::size_t>(s)]; }
  std::uint32_t Get(SamplerState s) const { return samplerStates[static_cast<std::size_t>(s)]; }
  std::uint32_t Get(TextureStageState s) const { return stageStates[static_cast<std::size_t>(s)]; }
};

// The OpenGL side; see the top of this file. Made by the OpenGL module (gl_module.h): the
// program reaches the operations through the object, so they are virtual.
class GlRenderer {
public:
  explicit GlRenderer(QOffscreenSurface* surface);
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  // Release must have been called on the render thread when a context was held.
  virtual ~GlRenderer();

  // Takes a waiting context (dropping an older generation's), makes the context current, frees
  // garbage and sizes the back buffer. False when no usable context is left (the device is lost).
  virtual bool Prepare(PrepareJob& job);
  // Frees every OpenGL object and hands the context back detached (none when it was unusable).
  virtual std::unique_ptr<QOpenGLContext> Release();
  // Whether a context is held.
  bool Attached() const { return context_ != nullptr; }

  // Whether the OpenGL mirror of a resource exists (else the next use uploads it whole).
  bool HasBuffer(std::uint64_t id) const { return buffers_.count(id) != 0; }
  bool HasTexture(std::uint64_t id) const { return textures_.count(id) != 0; }

  // Clears the job's viewport of its target.
  virtual void Clear(const ClearJob& job);
  // Uploads what the job brings, sets the pipeline up and draws.
  virtual void Draw(const DrawJob& job);
  // The back buffer's pixels, top row first.
  virtual Image ReadBack();
  // The driver's name.
  virtual std::string RendererName();
  // Messages gathered since the last call (compile errors, incomplete frame buffers).
  virtual std::vector<std::string> TakeMessages();

private:
  struct Buffer {
    unsigned name = 0;
    std::uint32_t size = 0;
  };
  struct TextureObject {
    unsigned name = 0;
    bool cube = false;
  };
  struct Uniforms;
  // Where a target sits for OpenGL: its height, and whether it is drawn upside down.
  struct TargetGeometry {
    std::uint32_t height = 0;
    bool flipped = false;
  };

  bool InitObjects();
  void FreeObjects();
  void DropContext();
  void FreeGarbage(const std::vector<GarbageItem>& garbage);
  void EnsureBackBuffer(std::uint32_t width, std::uint32_t height);
  unsigned EnsureCube(std::uint64_t id, std::uint32_t edge);
  TargetGeometry BindTarget(const TargetJob& target);
  void SetViewport(const Viewport& viewport, const TargetGeometry& geometry);
  void UploadBuffer(const DrawJob& job);
  void BindTexture(const DrawJob& job);
  void ApplyFixedStates(const DrawJob& job, bool flipped);
  void SetUniforms(const DrawJob& job, bool flipped);
  void SetAttributes(const DrawJob& job);
  unsigned CompileShader(unsigned kind, const std::string& source);

  QOffscreenSurface* const surface_;
  std::unique_ptr<QOpenGLContext> context_;
  QOpenGLFunctions_3_3_Core* gl_ = nullptr;
  std::uint64_t generation_ = 0;
  unsigned program_ = 0;
  unsigned vao_ = 0;
  unsigned sampler_ = 0;
  unsigned backFbo_ = 0;
  unsigned backColor_ = 0;
  unsigned backDepth_ = 0;
  std::uint32_t backWidth_ = 0;
  std::uint32_t backHeight_ = 0;
  unsigned cubeFbo_ = 0;
  std::unique_ptr<Uniforms> uniforms_;
  std::unordered_map<std::uint64_t, Buffer> buffers_;
  std::unordered_map<std::uint64_t, TextureObject> textures_;
  std::unordered_map<std::uint64_t, unsigned> depths_;  // depth-stencil renderbuffers by surface id
  std::unordered_map<std::uint64_t, std::uint32_t> depthEdges_;
  std::vector<std::string> messages_;
};

}  // namespace platform::gfx
