/*
 * Keeps the device's state under the core's mutex and turns each draw or clear into a
 * self-contained job for the GL renderer. Calls that draw or read back first pass
 * EnterRenderThread, which claims the calling thread, hands a waiting context to the renderer and
 * reports a lost device. They then copy what they need under the lock and leave the GL work until
 * it is let go. A loss goes from Lost to NotReset through TestCooperativeLevel, and a successful
 * Reset leads back to Ok with a new context.
 */
#include "platform/gfx/device.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtGlobal>
#include <new>
#include <utility>

#include "platform/gfx/device_core.h"
#include "platform/gfx/gl_module.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/image/image_decoder.h"

namespace platform::gfx {

namespace {

// The key is not checked here: the getters turn away keys from kCount upwards before they call
// this.
template <class Array, class Key>
std::uint32_t Read(const Array& states, Key key) {
  return states[static_cast<std::size_t>(key)];
}

// Call with the core's mutex held. The job gets ids and numbers instead of pointers, so it stays
// usable after the lock is let go. With no cube bound it keeps its default values, which stand for
// the back buffer.
TargetJob TargetOf(const DeviceState& state) {
  TargetJob target;
  if (const CubeTexture* cube = state.target.cube.get()) {
    target.cubeId = cube->Id();
    target.edge = cube->Edge();
    target.face = state.target.face;
    target.depthId = state.target.depthId;
  }
  return target;
}

// Whether count vertices from startVertex lie inside the bound stream.
bool StreamHolds(const DeviceState& s, const VertexBuffer& buffer, std::uint32_t startVertex, std::uint32_t count) {
  const std::uint32_t vertexSize = FvfStride(s.fvf);
  // A stride larger than the vertex is fine and leaves gaps; a smaller one would make vertices
  // overlap and is refused.
  if (vertexSize == 0 || s.streamStride < vertexSize) return false;
  // The offset of the last vertex, reckoned in 64 bits because the product can exceed 32. The last
  // vertex needs only its own size, not a full stride: with offset 0, stride 32, 24-byte vertices,
  // startVertex 2 and count 3, it starts at 4 * 32 = 128 and the buffer must hold 152 bytes. The
  // count must be at least 1, which DrawPrimitive ensures.
  const std::uint64_t last = std::uint64_t{s.streamOffset} + (std::uint64_t{startVertex} + count - 1) * s.streamStride;
  return last + vertexSize <= buffer.Length();
}

}  // namespace

// --- Creation and destruction -----------------------------------------------------------------

std::unique_ptr<Device> Device::Create(const PresentParameters& params, const CreateOptions& options,
                                       std::string* error) {
  if (params.backBufferWidth == 0 || params.backBufferHeight == 0) {
    if (error) *error = "the back buffer needs a size";
    return nullptr;
  }
  if (options.softwareVertexProcessing) ForceSoftwareRenderer();
  SurfacePtr surface = CreateOffscreenSurface(error);
  if (!surface) return nullptr;
  std::string rendererName;
  std::unique_ptr<QOpenGLContext> context = CreateDetachedContext(surface.get(), error, &rendererName);
  if (!context) return nullptr;
  auto core = std::make_shared<DeviceCore>();
  core->backBufferWidth = params.backBufferWidth;
  core->backBufferHeight = params.backBufferHeight;
  core->state = DefaultDeviceState(params.backBufferWidth, params.backBufferHeight);
  return std::unique_ptr<Device>(
      new Device(std::move(core), std::move(surface), std::move(context), std::move(rendererName)));
}

// The context is only parked in pendingContext_; the first thread to pass EnterRenderThread takes
// it from there. Members are initialised in the order of their declaration, and renderer_ is made
// from surface_, so surface_ must be declared before it.
Device::Device(std::shared_ptr<DeviceCore> core, SurfacePtr surface, std::unique_ptr<QOpenGLContext> context,
               std::string rendererName)
    : core_(std::move(core)),
      surface_(std::move(surface)),
      renderer_(MakeGlRenderer(surface_.get())),
      pendingContext_(std::move(context)),
      rendererName_(std::move(rendererName)) {}

// The context is in one of three places: with the renderer on this thread, which gives it back;
// with the renderer on another thread, where it must stay; or still in pendingContext_, when no
// thread holds it.
Device::~Device() {
  const auto me = std::this_thread::get_id();
  std::optional<std::thread::id> holder;
  {
    std::lock_guard lock(core_->mutex);
    holder = renderThread_;
  }
  std::unique_ptr<QOpenGLContext> held;
  if (holder == me) {
    held = renderer_->Release();
  } else if (holder) {
    // The context belongs to a thread that still runs; touching it here could crash, so it and
    // its objects are left behind.
    Emit("the graphics device was destroyed while its render thread still held the context");
    // This is release() of the smart pointer, not the renderer's own Release() used above: it
    // gives up ownership without running the renderer's destructor.
    static_cast<void>(renderer_.release());
  }
  DestroyDetachedContext(std::move(held));
  std::unique_ptr<QOpenGLContext> pending;
  // The bindings hold resources that hold the core; dropping them ends that cycle. They are
  // destroyed outside the lock, as their destructors take it.
  DeviceState dropped;
  // A recording that was never ended is taken out along with the state, and likewise destroyed
  // after the lock is let go.
  std::shared_ptr<StateBlock> droppedRecording;
  {
    std::lock_guard lock(core_->mutex);
    pending = std::move(pendingContext_);
    dropped = std::exchange(core_->state, DeviceState{});
    droppedRecording = std::move(core_->recording);
  }
  DestroyDetachedContext(std::move(pending));
}

// --- Loss and reset ---------------------------------------------------------------------------

Result Device::TestCooperativeLevel() {
  std::lock_guard lock(core_->mutex);
  switch (core_->phase) {
    case LossPhase::Ok:
      return Result::Ok;
    case LossPhase::Lost:
      // The calls themselves move the loss along. After SimulateLoss(2), two calls answer
      // DeviceLost and the third switches to NotReset. Reset refuses to work until that switch has
      // happened.
      if (core_->lostTestsLeft > 0) {
        --core_->lostTestsLeft;
        return Result::DeviceLost;
      }
      core_->phase = LossPhase::NotReset;
      return Result::DeviceNotReset;
    case LossPhase::NotReset:
      return Result::DeviceNotReset;
  }
  return Result::InvalidDevice;
}

Result Device::Reset(const PresentParameters& params) {
  if (params.backBufferWidth == 0 || params.backBufferHeight == 0) return Result::InvalidCall;
  bool needContext = false;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->phase == LossPhase::Lost) return Result::DeviceLost;
    // Default-pool resources, an EnvMapRenderer among them, have to be released before a reset.
    if (core_->defaultPoolAlive > 0) return Result::InvalidCall;
    // A reset of a device in phase Ok keeps its context and changes only the size and the state.
    needContext = core_->phase == LossPhase::NotReset;
  }
  // A lost context cannot come back: the reset brings a new one, made outside the lock.
  std::unique_ptr<QOpenGLContext> fresh;
  if (needContext) {
    std::string error;
    fresh = CreateDetachedContext(surface_.get(), &error, nullptr);
    if (!fresh) {
      Emit(error);
      return Result::NotAvailable;
    }
  }
  std::unique_ptr<QOpenGLContext> stale;
  DeviceState dropped;  // destroyed after the lock is let go
  std::shared_ptr<StateBlock> droppedRecording;
  Result result = Result::Ok;
  {
    std::lock_guard lock(core_->mutex);
    // The phase is looked at again because the lock was free while the context was being made. If
    // the device was lost in between, the new context is thrown away and the caller has to start
    // over.
    if (core_->phase == LossPhase::Lost) {
      stale = std::move(fresh);
      result = Result::DeviceLost;
    } else {
      if (fresh) {
        // No thread may have taken the previous context yet; it is then still waiting here and is
        // destroyed below, outside the lock.
        stale = std::move(pendingContext_);
        pendingContext_ = std::move(fresh);
        // The new number reaches the renderer with the next PrepareJob, and lets
        // ReleaseRenderThread tell that the context it gives back is outdated.
        ++core_->generation;
      }
      core_->backBufferWidth = params.backBufferWidth;
      core_->backBufferHeight = params.backBufferHeight;
      // Everything set on the device goes back to its defaults, bindings and lights included, and
      // an open recording is dropped. Callers have to set their state again after each reset.
      dropped = std::exchange(core_->state, DefaultDeviceState(params.backBufferWidth, params.backBufferHeight));
      droppedRecording = std::move(core_->recording);
      core_->phase = LossPhase::Ok;
    }
  }
  DestroyDetachedContext(std::move(stale));
  return result;
}

PresentParameters Device::GetPresentParameters() const {
  std::lock_guard lock(core_->mutex);
  // Only the size is remembered; any other field comes back with its default value.
  PresentParameters params;
  params.backBufferWidth = core_->backBufferWidth;
  params.backBufferHeight = core_->backBufferHeight;
  return params;
}

// The caps are the default values of DeviceCaps, the same for every device.
DeviceCaps Device::GetDeviceCaps() const { return DeviceCaps{}; }

std::string Device::RendererName() const {
  std::lock_guard lock(core_->mutex);
  return rendererName_;
}

// Only marks the loss. The context stays where it is, and the render thread notices at its next
// call to EnterRenderThread.
void Device::SimulateLoss(int lostTests) {
  std::lock_guard lock(core_->mutex);
  core_->phase = LossPhase::Lost;
  // A negative count is taken as 0, so that the next TestCooperativeLevel already answers
  // DeviceNotReset.
  core_->lostTestsLeft = lostTests < 0 ? 0 : lostTests;
}

// --- State ------------------------------------------------------------------------------------

Result Device::SetRenderState(RenderState state, StateValue value) {
  if (state >= RenderState::kCount) return Result::InvalidCall;
  return core_->Set(RenderStateEntry{state, value.raw});
}

std::uint32_t Device::GetRenderState(RenderState state) const {
  // There is no error to return here, so an unknown state reads the same as one whose value is 0.
  if (state >= RenderState::kCount) return 0;
  std::lock_guard lock(core_->mutex);
  return Read(core_->state.renderStates, state);
}

Result Device::SetSamplerState(std::uint32_t sampler, SamplerState state, StateValue value) {
  // There is a single sampler, number 0; texture stages and vertex streams are limited to number 0
  // in the same way.
  if (sampler != 0 || state >= SamplerState::kCount) return Result::InvalidCall;
  return core_->Set(SamplerStateEntry{state, value.raw});
}

std::uint32_t Device::GetSamplerState(std::uint32_t sampler, SamplerState state) const {
  if (sampler != 0 || state >= SamplerState::kCount) return 0;
  std::lock_guard lock(core_->mutex);
  return Read(core_->state.samplerStates, state);
}

Result Device::SetTextureStageState(std::uint32_t stage, TextureStageState state, StateValue value) {
  if (stage != 0 || state >= TextureStageState::kCount) return Result::InvalidCall;
  return core_->Set(StageStateEntry{state, value.raw});
}

std::uint32_t Device::GetTextureStageState(std::uint32_t stage, TextureStageState state) const {
  if (stage != 0 || state >= TextureStageState::kCount) return 0;
  std::lock_guard lock(core_->mutex);
  return Read(core_->state.stageStates, state);
}

Result Device::SetTransform(TransformType type, const Matrix& matrix) {
  return core_->Set(TransformEntry{type, matrix});
}

Matrix Device::GetTransform(TransformType type) const {
  std::lock_guard lock(core_->mutex);
  switch (type) {
    case TransformType::World: return core_->state.world;
    case TransformType::View: return core_->state.view;
    case TransformType::Projection: return core_->state.projection;
  }
  // Reached only when type holds none of the three values above.
  return Matrix{};
}

Result Device::SetMaterial(const Material& material) { return core_->Set(MaterialEntry{material}); }

Material Device::GetMaterial() const {
  std::lock_guard lock(core_->mutex);
  return core_->state.material;
}

Result Device::SetLight(std::uint32_t index, const Light& light) { return core_->Set(LightEntry{index, light}); }

Result Device::GetLight(std::uint32_t index, Light* light) const {
  std::lock_guard lock(core_->mutex);
  return core_->state.lights.Get(index, light) ? Result::Ok : Result::InvalidCall;
}

Result Device::LightEnable(std::uint32_t index, bool enable) { return core_->Set(LightEnableEntry{index, enable}); }

bool Device::GetLightEnable(std::uint32_t index) const {
  std::lock_guard lock(core_->mutex);
  return core_->state.lights.IsEnabled(index);
}

Result Device::SetTexture(std::uint32_t stage, std::shared_ptr<BaseTexture> texture) {
  if (stage != 0) return Result::InvalidCall;
  return core_->Set(TextureEntry{std::move(texture)});
}

Result Device::SetFVF(std::uint32_t fvf) { return core_->Set(FvfEntry{fvf}); }

Result Device::SetStreamSource(std::uint32_t stream, std::shared_ptr<VertexBuffer> buffer, std::uint32_t offset,
                               std::uint32_t stride) {
  if (stream != 0) return Result::InvalidCall;
  return core_->Set(StreamEntry{std::move(buffer), offset, stride});
}

Result Device::SetViewport(const Viewport& viewport) { return core_->Set(ViewportEntry{viewport}); }

Viewport Device::GetViewport() const {
  std::lock_guard lock(core_->mutex);
  return core_->state.viewport;
}

Result Device::BeginStateBlock() {
  std::lock_guard lock(core_->mutex);
  if (core_->recording) return Result::InvalidCall;
  // Built while the mutex is held, so the StateBlock constructor must not lock it again.
  core_->recording = std::make_shared<StateBlock>(core_);
  return Result::Ok;
}

Result Device::EndStateBlock(std::shared_ptr<StateBlock>* block) {
  if (!block) return Result::InvalidCall;
  std::shared_ptr<StateBlock> recorded;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->recording) return Result::InvalidCall;
    // The move leaves core_->recording null, which ends the recording and lets BeginStateBlock
    // start another.
    recorded = std::move(core_->recording);
  }
  // Outside the lock: the block the caller held before may be the last owner of resources.
  *block = std::move(recorded);
  return Result::Ok;
}

// --- Resources --------------------------------------------------------------------------------

std::shared_ptr<VertexBuffer> Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                         std::uint32_t fvf, Pool pool) {
  if (length == 0) return nullptr;
  // Running out of memory gives null, the same answer as a length of 0, so callers have one
  // failure to check for.
  try {
    return std::make_shared<VertexBuffer>(core_, length, usage, fvf, pool);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<Texture> Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                               std::uint32_t usage, Format format, Pool pool) {
  // Levels 0 and 1 both pass and make the same texture, as the number is not handed on.
  if (width == 0 || height == 0 || levels > 1 || format != Format::A8R8G8B8) return nullptr;
  try {
    return std::make_shared<Texture>(core_, width, height, usage, format, pool);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<CubeTexture> Device::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels,
                                                       std::uint32_t usage, Format format, Pool pool) {
  if (edge == 0 || levels > 1 || format != Format::A8R8G8B8) return nullptr;
  return std::make_shared<CubeTexture>(core_, edge, usage, format, pool);
}

std::shared_ptr<Texture> Device::CreateTextureFromFile(const std::string& path) {
  const std::optional<Image> image = LoadImageFile(path);
  if (!image) return nullptr;
  return CreateTextureFromImage(*image);
}

std::shared_ptr<Texture> Device::CreateTextureFromImage(const Image& image) {
  // The image's sizes are signed, so this has to come before the casts: a width of -1 would turn
  // into 4294967295.
  if (image.width <= 0 || image.height <= 0) return nullptr;
  // A managed texture does not belong to the default pool, whose living resources make Reset fail.
  auto texture = CreateTexture(static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), 1,
                               kUsageNone, Format::A8R8G8B8, Pool::Managed);
  if (!texture || texture->Fill(image) != Result::Ok) return nullptr;
  return texture;
}

std::shared_ptr<EnvMapRenderer> Device::CreateEnvMapRenderer(std::uint32_t edge) {
  if (edge == 0) return nullptr;
  return std::make_shared<EnvMapRenderer>(*this, core_, edge);
}

// --- Drawing ----------------------------------------------------------------------------------

Result Device::EnterRenderThread() {
  PrepareJob job;
  {
    std::lock_guard lock(core_->mutex);
    const auto me = std::this_thread::get_id();
    // The first thread to get here becomes the render thread and stays so until it calls
    // ReleaseRenderThread; until then other threads get InvalidCall. The claim is made even when
    // the device turns out to be lost.
    if (renderThread_ && *renderThread_ != me) return Result::InvalidCall;
    renderThread_ = me;
    if (core_->phase != LossPhase::Ok) return Result::DeviceLost;
    job.generation = core_->generation;
    // Null on most calls: a context waits here only after creation, after a reset that made one,
    // or after a ReleaseRenderThread that gave it back.
    job.context = std::move(pendingContext_);
    job.width = core_->backBufferWidth;
    job.height = core_->backBufferHeight;
    // The swap empties the shared list, so each entry is handed over once. GL objects can only be
    // deleted where a context is current, which is why the list waits for this thread.
    job.garbage.swap(core_->garbage);
  }
  const bool ready = renderer_->Prepare(job);
  EmitRendererMessages();
  if (ready) return Result::Ok;
  // A renderer that cannot get ready counts as a loss. With no lost tests left, the next
  // TestCooperativeLevel answers DeviceNotReset, and Reset can then bring a new context. A loss
  // already noted by another thread keeps its own count.
  std::lock_guard lock(core_->mutex);
  if (core_->phase == LossPhase::Ok) {
    core_->phase = LossPhase::Lost;
    core_->lostTestsLeft = 0;
  }
  return Result::DeviceLost;
}

Result Device::Clear(std::uint32_t flags, ArgbColor color, float z, std::uint32_t stencil) {
  if (const Result r = EnterRenderThread(); r != Result::Ok) return r;
  ClearJob job;
  job.flags = flags;
  job.color = color;
  job.z = z;
  job.stencil = stencil;
  {
    // Target and viewport are copied under one lock, so that they belong together even if another
    // thread changes the state.
    std::lock_guard lock(core_->mutex);
    job.target = TargetOf(core_->state);
    job.viewport = core_->state.viewport;
  }
  renderer_->Clear(job);
  EmitRendererMessages();
  return Result::Ok;
}

Result Device::BeginScene() {
  if (const Result r = EnterRenderThread(); r != Result::Ok) return r;
  // inScene_ is read without the lock; that works because EnterRenderThread has already turned
  // other threads away.
  if (inScene_) return Result::InvalidCall;
  inScene_ = true;
  return Result::Ok;
}

Result Device::EndScene() {
  // DeviceLost is let through so that a scene begun before the loss can still be closed. Otherwise
  // inScene_ would stay true and BeginScene would fail after the reset.
  if (const Result r = EnterRenderThread(); r != Result::Ok && r != Result::DeviceLost) return r;
  if (!inScene_) return Result::InvalidCall;
  inScene_ = false;
  return Result::Ok;
}

Result Device::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  if (const Result r = EnterRenderThread(); r != Result::Ok) return r;
  if (!inScene_) return Result::InvalidCall;
  const std::uint32_t count = VerticesForPrimitives(type, primitiveCount);
  // Drawing nothing succeeds, even with no buffer bound. It also keeps a count of 0 away from
  // StreamHolds, which subtracts 1 from it.
  if (count == 0) return Result::Ok;
  DrawJob job;
  bool reportOverflow = false;
  {
    // Everything the draw needs is copied in this one locked stretch, so other threads may change
    // state and resources while the renderer works.
    std::lock_guard lock(core_->mutex);
    const DeviceState& s = core_->state;
    VertexBuffer* buffer = s.stream.get();
    if (!buffer || !StreamHolds(s, *buffer, startVertex, count)) return Result::InvalidCall;
    // Copies just the PipelineStates part of the device state into the job.
    static_cast<PipelineStates&>(job) = s;
    ActiveLights active = s.lights.Active();
    job.lights = std::move(active.lights);
    // Reported once in the device's lifetime, not for every draw. The message itself has to wait
    // until the lock is let go, because Emit takes it.
    if (active.overflow && !lightOverflowReported_) reportOverflow = lightOverflowReported_ = true;
    if (const BaseTexture* bound = s.texture.get()) {
      job.textureId = bound->Id();
      if (bound->IsCube()) {
        // Kind 2 is a cube and 1 a flat texture. A cube has no texels to upload, as its contents
        // exist only on the renderer's side.
        job.textureKind = 2;
        job.textureWidth = job.textureHeight = static_cast<const CubeTexture*>(bound)->Edge();
      } else {
        // The unchecked cast relies on each texture that is not a cube being a Texture; a third
        // kind would need a branch of its own.
        auto* texture = static_cast<Texture*>(s.texture.get());
        job.textureKind = 1;
        job.textureWidth = texture->Width();
        job.textureHeight = texture->Height();
        // The texels go along when they have changed, or when the renderer does not have the
        // texture, whatever the dirty flag says.
        if (texture->dirty_ || !renderer_->HasTexture(job.textureId)) {
          job.uploadTexture = true;
          job.texels = texture->texels_;
          texture->dirty_ = false;
        }
      }
    }
    job.bufferId = buffer->Id();
    job.bufferLength = buffer->Length();
    // A buffer unknown to the renderer is sent whole, and the dirty range is emptied because the
    // full copy covers it.
    if (!renderer_->HasBuffer(job.bufferId)) {
      job.uploadBuffer = true;
      job.buffer.whole = true;
      job.buffer.bytes = buffer->bytes_;
      buffer->dirtyBegin_ = buffer->dirtyEnd_ = 0;
    } else if (buffer->dirtyBegin_ != buffer->dirtyEnd_) {
      // Only the changed bytes are sent. The end is exclusive: a range from 64 to 128 gives offset
      // 64 and 64 bytes. Equal ends mean that nothing changed and no upload is needed.
      job.uploadBuffer = true;
      job.buffer.offset = buffer->dirtyBegin_;
      job.buffer.bytes.assign(buffer->bytes_.begin() + buffer->dirtyBegin_,
                              buffer->bytes_.begin() + buffer->dirtyEnd_);
      buffer->dirtyBegin_ = buffer->dirtyEnd_ = 0;
    }
    job.streamOffset = s.streamOffset;
    job.stride = s.streamStride;
    job.fvf = s.fvf;
    job.viewport = s.viewport;
    job.target = TargetOf(s);
  }
  job.primitive = type;
  job.startVertex = startVertex;
  job.vertexCount = count;
  if (reportOverflow) {
    Emit("more than " + std::to_string(kMaxActiveLights) +
         " lights are enabled; the lights above the lowest indexes are ignored");
  }
  renderer_->Draw(job);
  EmitRendererMessages();
  return Result::Ok;
}

Result Device::Present() {
  if (const Result r = EnterRenderThread(); r != Result::Ok) return r;
  std::function<void(const Image&)> handler;
  {
    std::lock_guard lock(core_->mutex);
    // The handler is copied so that it runs without the lock and may itself call the device.
    handler = presentHandler_;
  }
  // Reading the picture back is skipped when nobody would receive it.
  if (!handler) return Result::Ok;
  const Image image = renderer_->ReadBack();
  handler(image);
  return Result::Ok;
}

Result Device::GetBackBufferImage(Image* image) {
  if (!image) return Result::InvalidCall;
  if (const Result r = EnterRenderThread(); r != Result::Ok) return r;
  *image = renderer_->ReadBack();
  return Result::Ok;
}

void Device::ReleaseRenderThread() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(core_->mutex);
    // Does nothing on a thread that is not the render thread. When no thread holds the device the
    // optional is empty, which also compares unequal.
    if (renderThread_ != std::this_thread::get_id()) return;
    generation = core_->generation;
  }
  // Runs without the lock, but renderThread_ still names this thread, so no other can enter before
  // the context is put away below.
  std::unique_ptr<QOpenGLContext> context = renderer_->Release();
  std::unique_ptr<QOpenGLContext> stale;
  {
    std::lock_guard lock(core_->mutex);
    // A reset may have brought a newer context meanwhile; the released one is then stale.
    if (context && !pendingContext_ && generation == core_->generation) {
      // Parked again, so that the next thread to enter can take it over.
      pendingContext_ = std::move(context);
    } else {
      stale = std::move(context);
    }
    renderThread_.reset();
  }
  inScene_ = false;
  DestroyDetachedContext(std::move(stale));
}

Result Device::SetRenderTarget(std::shared_ptr<CubeTexture> cube, CubeFace face, std::uint64_t depthId,
                               Viewport* previous) {
  // Locals are destroyed in reverse order, so this has to be declared before the lock guard to
  // outlive it.
  std::shared_ptr<CubeTexture> dropped;  // destroyed after the lock is let go
  std::lock_guard lock(core_->mutex);
  if (previous) *previous = core_->state.viewport;
  dropped = std::move(core_->state.target.cube);
  // The size must be read before cube is moved into the state below, which leaves it null. A null
  // cube means the back buffer.
  const std::uint32_t width = cube ? cube->Edge() : core_->backBufferWidth;
  const std::uint32_t height = cube ? cube->Edge() : core_->backBufferHeight;
  core_->state.target = {std::move(cube), face, depthId};
  // Each change of target resets the viewport to the whole target with depth range 0 to 1; a
  // caller who wants the old one back has to save it first.
  core_->state.viewport = {0, 0, width, height, 0.0f, 1.0f};
  return Result::Ok;
}

Result Device::RestoreViewport(const Viewport& viewport) {
  // Declared before the lock guard, so that whatever it collects is let go after the mutex is
  // free.
  ReleasedResources released;
  std::lock_guard lock(core_->mutex);
  const CubeTexture* cube = core_->state.target.cube.get();
  // Works on the state directly, where SetViewport goes through core_->Set, and passes the size of
  // the current target. The target therefore has to be switched before this call, as
  // EnvMapRenderer::End does.
  return ApplyEntry(core_->state, ViewportEntry{viewport}, cube ? cube->Edge() : core_->backBufferWidth,
                    cube ? cube->Edge() : core_->backBufferHeight, released);
}

// --- Handlers ---------------------------------------------------------------------------------

void Device::SetPresentHandler(std::function<void(const Image&)> handler) {
  std::lock_guard lock(core_->mutex);
  presentHandler_ = std::move(handler);
}

void Device::SetMessageHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard lock(core_->mutex);
  core_->messageHandler = std::move(handler);
}

// Must be called without the core's mutex, since it takes it to copy the handler. The handler then
// runs unlocked, on the thread that called.
void Device::Emit(const std::string& message) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(core_->mutex);
    handler = core_->messageHandler;
  }
  if (handler) {
    handler(message);
  } else {
    // The message is passed as an argument and not as the format, so percent signs in it are
    // printed as they are.
    qWarning("graphics device: %s", message.c_str());
  }
}

void Device::EmitRendererMessages() {
  for (const std::string& message : renderer_->TakeMessages()) Emit(message);
}

}  // namespace platform::gfx
