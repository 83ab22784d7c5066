// The graphics device: a Direct3D 9-like immediate-mode device drawn through OpenGL 3.3.
//
// Threads. The device's state (render, sampler and stage states, transforms, material, lights,
// the bound texture and vertex stream, the viewport) and its resources' contents live in plain
// data behind one internal mutex; any thread may set state, record state blocks, create
// resources and fill them. Only one thread, the render thread, draws: the first thread that
// calls Clear, BeginScene, DrawPrimitive, Present or GetBackBufferImage becomes it, and it must
// call ReleaseRenderThread before it ends. It alone issues OpenGL calls, uploading the changed
// parts of vertex buffers and textures when a draw uses them. The internal mutex is innermost in
// every lock order and is never held while waiting, drawing or calling a handler.
//
// Drawing goes into a frame buffer object (RGB8 colour, depth24/stencil8) of the back-buffer
// size, made current on an offscreen surface; Present reads it back and hands the picture to the
// present handler, and GetBackBufferImage gives the same picture for snapshots and capture.
//
// Coordinates are Direct3D's: left-handed, row vectors, row-major matrices (p' = p x M, see
// matrices.h); clip depth runs from 0 to w; Cull::Clockwise culls what appears clockwise on the
// screen; texture coordinate (0, 0) is an image's top-left texel; pictures read back come top row
// first.
//
// Lighting follows the fixed-function formulas, per vertex: colour = emissive + ambient x
// (global ambient + sum of light ambients) + diffuse x sum of (light diffuse x N.L), each light
// term scaled by its attenuation 1 / (a0 + a1 d + a2 d^2) (zero beyond its range) and, for a spot,
// by its cone factor; the specular term, with the halfway vector toward the camera, is added
// after texture stage 0. Deliberate differences from Direct3D:
//   - normals are always normalised after transformation, so scaling a scene leaves its
//     brightness unchanged;
//   - at most kMaxActiveLights enabled lights are used per draw, the lowest indexes first;
//     further enabled lights are ignored and reported once through the message handler;
//   - the Clipping state is ignored (primitives are always clipped);
//   - textures have exactly one level and keep their image's size;
//   - pixel centres are OpenGL's: Direct3D 9's half-pixel offset of rasterisation is not copied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/gfx/cube_target.h"
#include "platform/gfx/device_state.h"
#include "platform/gfx/gfx_types.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/lights.h"
#include "platform/gfx/matrices.h"
#include "platform/gfx/render_states.h"
#include "platform/gfx/state_block.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/vertex_buffer.h"
#include "platform/image/image.h"

namespace platform::gfx {

class DeviceCore;
class GlRenderer;

// The back buffer a device draws into.
struct PresentParameters {
  std::uint32_t backBufferWidth = 100;
  std::uint32_t backBufferHeight = 100;
  Format backBufferFormat = Format::X8R8G8B8;     // always: the colour buffer has no alpha
  Format autoDepthStencilFormat = Format::D24S8;  // always: depth and stencil come together
};

// How a device is made.
struct CreateOptions {
  // Software vertex processing: every OpenGL context from now on uses Mesa's software renderer
  // (LIBGL_ALWAYS_SOFTWARE=1 is set before the context is created).
  bool softwareVertexProcessing = false;
};

// What the device can do.
struct DeviceCaps {
  bool alphaCompareGreaterEqual = true;
  std::uint32_t maxActiveLights = static_cast<std::uint32_t>(kMaxActiveLights);
  Format depthStencilFormat = Format::D24S8;
};

// The device; see the top of this file.
class Device {
public:
  // Makes a device: the offscreen surface (on the GUI thread, see gl_context.h) and an OpenGL 3.3
  // core context checked once. None, with the reason in error, when there is no QGuiApplication,
  // no display or no such OpenGL.
  static std::unique_ptr<Device> Create(const PresentParameters& params, const CreateOptions& options,
                                        std::string* error);
  // Call ReleaseRenderThread on the render thread first (or destroy the device on it).
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // --- Loss and reset (any thread) --------------------------------------------------------------

  // Ok while usable; DeviceLost while the context is gone; DeviceNotReset once a Reset may follow.
  Result TestCooperativeLevel();
  // Resizes the back buffer (the render thread rebuilds it at its next call) and puts every state
  // back to its default, as after creation. After a loss it also brings a new context. Refused with
  // DeviceLost while the device is still lost and with InvalidCall while default-pool resources
  // are alive or a size is 0.
  Result Reset(const PresentParameters& params);
  // The current back-buffer description.
  PresentParameters GetPresentParameters() const;
  // What the device can do (the same on every system).
  DeviceCaps GetDeviceCaps() const;
  // The OpenGL driver's name (for messages).
  std::string RendererName() const;
  // Test hook for the loss sequence that real OpenGL drivers do not produce: the device becomes
  // lost; the next lostTests calls of TestCooperativeLevel report DeviceLost, later ones
  // DeviceNotReset until a Reset succeeds.
  void SimulateLoss(int lostTests);

  // --- State (any thread; recorded instead while a state block is being recorded) --------------

  // Render states.
  Result SetRenderState(RenderState state, StateValue value);
  std::uint32_t GetRenderState(RenderState state) const;
  // Sampler 0 only.
  Result SetSamplerState(std::uint32_t sampler, SamplerState state, StateValue value);
  std::uint32_t GetSamplerState(std::uint32_t sampler, SamplerState state) const;
  // Stage 0 only.
  Result SetTextureStageState(std::uint32_t stage, TextureStageState state, StateValue value);
  std::uint32_t GetTextureStageState(std::uint32_t stage, TextureStageState state) const;
  // The world, view and projection transforms.
  Result SetTransform(TransformType type, const Matrix& matrix);
  Matrix GetTransform(TransformType type) const;
  // The material of the following draws.
  Result SetMaterial(const Material& material);
  Material GetMaterial() const;
  // Stores a light under any index.
  Result SetLight(std::uint32_t index, const Light& light);
  // The light under an index; InvalidCall when there is none.
  Result GetLight(std::uint32_t index, Light* light) const;
  // Enables or disables the light under an index (an empty index gets a white directional light).
  Result LightEnable(std::uint32_t index, bool enable);
  // Whether the index holds an enabled light.
  bool GetLightEnable(std::uint32_t index) const;
  // Binds a texture (flat or cube) to stage 0, or none.
  Result SetTexture(std::uint32_t stage, std::shared_ptr<BaseTexture> texture);
  // The vertex format of the following draws.
  Result SetFVF(std::uint32_t fvf);
  // Binds vertex buffer 0: vertices start offset bytes in, stride bytes apart.
  Result SetStreamSource(std::uint32_t stream, std::shared_ptr<VertexBuffer> buffer, std::uint32_t offset,
                         std::uint32_t stride);
  // InvalidCall when the viewport does not fit into the current render target.
  Result SetViewport(const Viewport& viewport);
  // The viewport; after a change of render target, the whole target.
  Viewport GetViewport() const;
  // Starts recording state calls instead of applying them.
  Result BeginStateBlock();
  // Ends recording and gives the block (InvalidCall when none was being recorded).
  Result EndStateBlock(std::shared_ptr<StateBlock>* block);

  // --- Resources (any thread; none on failure) ---------------------------------------------------

  // A vertex buffer of length bytes, zero-filled.
  std::shared_ptr<VertexBuffer> CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                                   Pool pool);
  // A flat texture of one level in A8R8G8B8 (levels 0 or 1 are accepted), black at first.
  std::shared_ptr<Texture> CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                         std::uint32_t usage, Format format, Pool pool);
  // A cube texture of one level in A8R8G8B8, black at first.
  std::shared_ptr<CubeTexture> CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                                 Format format, Pool pool);
  // A managed texture of an image file (BMP, PNG or JPEG) at the image's size; none when the file
  // cannot be read or decoded.
  std::shared_ptr<Texture> CreateTextureFromFile(const std::string& path);
  // A managed texture holding an image.
  std::shared_ptr<Texture> CreateTextureFromImage(const Image& image);
  // A renderer into cube faces of edge x edge pixels with a depth-stencil buffer of its own.
  std::shared_ptr<EnvMapRenderer> CreateEnvMapRenderer(std::uint32_t edge);

  // --- Drawing (render thread; InvalidCall from another thread, DeviceLost while lost) ----------

  // Clears the viewport of the render target: colour, depth and stencil as flagged.
  Result Clear(std::uint32_t flags, ArgbColor color, float z, std::uint32_t stencil);
  // Brackets the draws of a frame (InvalidCall when nested or unbalanced).
  Result BeginScene();
  Result EndScene();
  // Draws primitiveCount primitives from the bound stream, startVertex vertices in (inside a
  // scene; InvalidCall when no stream is bound or the vertices run past its end).
  Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount);
  // Reads the back buffer back and hands the picture to the present handler.
  Result Present();
  // Reads the back buffer back, top row first.
  Result GetBackBufferImage(Image* image);
  // Frees the OpenGL objects and lets go of the context, so that the thread may end; another
  // thread may become the render thread afterwards.
  void ReleaseRenderThread();

  // --- Handlers (any thread) -------------------------------------------------------------------

  // Receives each presented picture on the render thread.
  void SetPresentHandler(std::function<void(const Image&)> handler);
  // Receives the device's messages (ignored lights, driver problems); they go to Qt's warning
  // output until a handler is set.
  void SetMessageHandler(std::function<void(const std::string&)> handler);

private:
  friend class EnvMapRenderer;

  Device(std::shared_ptr<DeviceCore> core, SurfacePtr surface,
         std::unique_ptr<QOpenGLContext> context, std::string rendererName);

  // Checks the calling thread and the device, and gets the OpenGL side ready to draw.
  Result EnterRenderThread();
  // Points drawing at a cube face (or the back buffer when cube is none); the viewport becomes
  // the whole target, the previous one is returned.
  Result SetRenderTarget(std::shared_ptr<CubeTexture> cube, CubeFace face, std::uint64_t depthId,
                         Viewport* previous);
  // Puts a viewport back without checking it against a state block being recorded.
  Result RestoreViewport(const Viewport& viewport);
  void Emit(const std::string& message);
  void EmitRendererMessages();

  const std::shared_ptr<DeviceCore> core_;
  SurfacePtr surface_;
  std::unique_ptr<GlRenderer> renderer_;  // render thread only
  // Guarded by the core's mutex.
  std::unique_ptr<QOpenGLContext> pendingContext_;  // detached, waiting for the render thread
  std::optional<std::thread::id> renderThread_;
  std::string rendererName_;
  bool lightOverflowReported_ = false;
  std::function<void(const Image&)> presentHandler_;
  // Render thread only.
  bool inScene_ = false;
};

}  // namespace platform::gfx
