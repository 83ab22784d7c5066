/*
 * Carries out clear and draw jobs on an OpenGL 3.3 core context and reads the finished picture
 * back. Prepare must return true before Clear, Draw or ReadBack: it takes over the context, builds
 * the program and shared objects, and sizes the back buffer. Buffers, textures and cube depth
 * buffers are made when a job first names their id and stay in maps until garbage, Release or a
 * change of context removes them. BindTarget picks the back buffer or a cube face and tells the
 * later steps whether the picture is flipped. Failures of shaders and frame buffers gather as
 * messages for TakeMessages.
 */
#include "platform/gfx/gl_renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/shaders.h"

namespace platform::gfx {

// Locations of the program's uniforms, looked up once by InitObjects. The struct is filled by
// position, so a field added or moved here needs the same change in the list of loc() calls there;
// every field is a GLint, so the compiler would not notice a mix-up.
struct GlRenderer::Uniforms {
  GLint worldView, projection, normalMatrix, preTransformed, viewportRect, flipY, lighting, hasVertexColor,
      diffuseFromVertex, specularEnable, localViewer, reflectionCoords, globalAmbient, materialDiffuse,
      materialAmbient, materialSpecular, materialEmissive, materialPower, lightCount, lightType, lightDiffuse,
      lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot, flat, textureKind,
      texture2D, textureCube, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, addSpecular, alphaTest,
      alphaFunc, alphaRef;
};

namespace {

// The job's states arrive as raw 32-bit words, so this and the next translators cast them to the
// enum first. A word that matches no enumerator falls out of the switch to the default after it.
GLenum CompareFunc(std::uint32_t v) {
  switch (static_cast<Compare>(v)) {
    case Compare::Never: return GL_NEVER;
    case Compare::Less: return GL_LESS;
    case Compare::Equal: return GL_EQUAL;
    case Compare::LessEqual: return GL_LEQUAL;
    case Compare::Greater: return GL_GREATER;
    case Compare::NotEqual: return GL_NOTEQUAL;
    case Compare::GreaterEqual: return GL_GEQUAL;
    case Compare::Always: return GL_ALWAYS;
  }
  // An unknown comparison passes everything, so a bad word leaves the test without effect instead
  // of hiding the geometry.
  return GL_ALWAYS;
}

// Used for the source and the destination factor alike; one glBlendFunc call then applies the pair
// to colour and alpha together.
GLenum BlendFactor(std::uint32_t v) {
  switch (static_cast<Blend>(v)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    // The back buffer stores no alpha and reads as 1, so there this factor acts like One and
    // InvDestAlpha like Zero. Cube faces are RGBA8 and blend with the alpha they hold.
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

GLenum StencilAction(std::uint32_t v) {
  switch (static_cast<StencilOp>(v)) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    // The names cross over: OpenGL's plain GL_INCR is the saturating one, staying at 255 in an
    // 8-bit stencil, while GL_INCR_WRAP goes from 255 to 0. The same holds for the two decrements
    // at 0.
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

GLenum AddressMode(std::uint32_t v) {
  switch (static_cast<TextureAddress>(v)) {
    case TextureAddress::Wrap: return GL_REPEAT;
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}

// Textures have one level, so the filters never involve mipmaps.
GLenum Filter(std::uint32_t v) {
  // Values other than Linear, unknown ones included, give nearest sampling.
  return static_cast<TextureFilter>(v) == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

// Takes the enum itself, not a raw word; the return after the switch covers a value outside the
// enumerators.
GLenum PrimitiveMode(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Writes four floats in the order r, g, b, a, so out needs room for four. SetUniforms also points
// it into its light arrays at index i * 4.
void PutColor(float* out, const ColorValue& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// The row-major 3x3 that turns row-vector normals into camera space: the inverse transpose of
// the world-view matrix's linear part.
std::array<float, 9> NormalMatrix(const Matrix& worldView) {
  // Translation is left out because it must not move a normal. For a world-view that doubles x,
  // the linear part is diag(2, 1, 1) and the result diag(0.5, 1, 1), which keeps normals
  // perpendicular to the stretched surface but not of unit length.
  Matrix linear;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) linear.At(r, c) = worldView.At(r, c);
  }
  // A matrix without an inverse, such as one that scales an axis to zero, falls back to its own
  // linear part, so there is still something to upload.
  const Matrix inverse = MatrixInverse(linear).value_or(linear);
  std::array<float, 9> n{};
  for (int r = 0; r < 3; ++r) {
    // Swapping r and c while reading does the transposing, in the same pass as the copy to nine
    // packed floats.
    for (int c = 0; c < 3; ++c) n[r * 3 + c] = inverse.At(c, r);
  }
  return n;
}

}  // namespace

// The surface is borrowed: the renderer keeps the plain pointer for its makeCurrent calls, so the
// surface has to outlive its use here.
GlRenderer::GlRenderer(QOffscreenSurface* surface) : surface_(surface) {}

// Defined in this file because Uniforms is complete only here, and destroying the pointer that
// owns it needs the full type. Release is the call that frees the OpenGL objects one by one and
// gives the context back.
GlRenderer::~GlRenderer() = default;

// Brings the renderer to a state where the other jobs can run, on the thread that will run them. A
// false result means there is no usable context, and no drawing call may follow it.
bool GlRenderer::Prepare(PrepareJob& job) {
  // A job that brings a context, or one of another generation, ends the use of the present one.
  // The old context has to go first, since the names in the maps mean nothing in a different
  // context.
  if (context_ && (job.context || job.generation != generation_)) DropContext();
  if (!context_) {
    // With no context held and none brought along, there is nothing to draw with; a later job may
    // still supply one.
    if (!job.context) return false;
    context_ = std::move(job.context);
    // The context arrives belonging to no thread, and Qt lets a context be made current only on
    // the thread it belongs to, so adopting comes before makeCurrent.
    AdoptDetachedContext(*context_);
    if (!context_->makeCurrent(surface_)) return false;
    // The function table belongs to this context and is usable only while the context is current,
    // hence its place after makeCurrent. InitObjects relies on it and so comes last in the
    // condition.
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context_.get());
    if (!gl_ || !gl_->initializeOpenGLFunctions() || !InitObjects()) {
      messages_.push_back("the OpenGL context cannot run the device's shaders");
      return false;
    }
    // Recorded after the objects were built, so generation_ names a context that got through its
    // whole set-up.
    generation_ = job.generation;
  } else if (QOpenGLContext::currentContext() != context_.get() && !context_->makeCurrent(surface_)) {
    return false;
  }
  // A context can be lost while it is held, for instance after a driver reset; this catches it
  // before any OpenGL call of the job.
  if (!context_->isValid()) return false;
  // Freeing precedes a possible resize of the back buffer, so memory that is no longer needed can
  // be reused for it. Both steps need the context made current above.
  FreeGarbage(job.garbage);
  EnsureBackBuffer(job.width, job.height);
  return true;
}

// Gives the context back for another thread to adopt, current nowhere and with this renderer's
// objects freed. Picture, buffers and textures do not survive the hand-over. Null means there was
// no context or it no longer worked.
std::unique_ptr<QOpenGLContext> GlRenderer::Release() {
  if (!context_) return nullptr;
  const bool usable = context_->isValid() && context_->makeCurrent(surface_);
  if (usable) FreeObjects();
  // Must come before DetachContext: a context may not change threads while it is current on one.
  context_->doneCurrent();
  gl_ = nullptr;
  // These maps hold names that were valid in this context alone. Left in place, they would make a
  // later upload believe that its object already exists.
  buffers_.clear();
  textures_.clear();
  depths_.clear();
  depthEdges_.clear();
  if (!usable) {
    // A context that cannot be made current is of no use to another thread, so it is destroyed
    // here instead of being handed on.
    context_.reset();
    return nullptr;
  }
  DetachContext(*context_);
  // context_ is a member, so the move has to be written out; it also leaves context_ empty, which
  // Prepare reads as having no context.
  return std::move(context_);
}

void GlRenderer::DropContext() {
  // A context that still works frees its objects; a lost one takes them along.
  if (context_->isValid() && context_->makeCurrent(surface_)) {
    FreeObjects();
    context_->doneCurrent();
  }
  context_.reset();
  gl_ = nullptr;
  buffers_.clear();
  textures_.clear();
  depths_.clear();
  depthEdges_.clear();
}

// Returns the shader's name, or 0 after putting the driver's log among the messages. Zero works as
// the failure mark because OpenGL gives no shader that name. Logs longer than the 2048-byte buffer
// are cut off.
unsigned GlRenderer::CompileShader(unsigned kind, const std::string& source) {
  const unsigned shader = gl_->glCreateShader(kind);
  const char* text = source.c_str();
  gl_->glShaderSource(shader, 1, &text, nullptr);
  gl_->glCompileShader(shader);
  GLint ok = 0;
  gl_->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl_->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    messages_.push_back(std::string("shader compilation failed: ") + log);
    gl_->glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds what the draws share: program, uniform locations, vertex array, sampler and the cube
// faces' frame buffer. It runs once for a context, which must be current with gl_ set; false makes
// Prepare fail.
bool GlRenderer::InitObjects() {
  const unsigned vs = CompileShader(GL_VERTEX_SHADER, VertexShaderSource());
  const unsigned fs = CompileShader(GL_FRAGMENT_SHADER, FragmentShaderSource());
  if (!vs || !fs) return false;
  program_ = gl_->glCreateProgram();
  gl_->glAttachShader(program_, vs);
  gl_->glAttachShader(program_, fs);
  gl_->glLinkProgram(program_);
  // The program keeps attached shaders alive, so deleting them here just marks them; they go away
  // with the program and need no tracking.
  gl_->glDeleteShader(vs);
  gl_->glDeleteShader(fs);
  GLint linked = 0;
  gl_->glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {};
    gl_->glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    messages_.push_back(std::string("shader linking failed: ") + log);
    return false;
  }
  // A uniform the linker dropped as unused gives location -1, and OpenGL silently ignores values
  // set at -1, so this lookup needs no error check.
  auto loc = [this](const char* name) { return gl_->glGetUniformLocation(program_, name); };
  uniforms_ = std::make_unique<Uniforms>(Uniforms{
      loc("uWorldView"), loc("uProjection"), loc("uNormalMatrix"), loc("uPreTransformed"), loc("uViewportRect"),
      loc("uFlipY"), loc("uLighting"), loc("uHasVertexColor"), loc("uDiffuseFromVertex"), loc("uSpecularEnable"),
      loc("uLocalViewer"), loc("uReflectionCoords"), loc("uGlobalAmbient"), loc("uMaterialDiffuse"),
      loc("uMaterialAmbient"), loc("uMaterialSpecular"), loc("uMaterialEmissive"), loc("uMaterialPower"),
      loc("uLightCount"), loc("uLightType"), loc("uLightDiffuse"), loc("uLightSpecular"), loc("uLightAmbient"),
      loc("uLightPosition"), loc("uLightDirection"), loc("uLightAttenuation"), loc("uLightSpot"), loc("uFlat"),
      loc("uTextureKind"), loc("uTexture2D"), loc("uTextureCube"), loc("uColorOp"), loc("uColorArg1"),
      loc("uColorArg2"), loc("uAlphaOp"), loc("uAlphaArg1"), loc("uAlphaArg2"), loc("uAddSpecular"),
      loc("uAlphaTest"), loc("uAlphaFunc"), loc("uAlphaRef")});
  gl_->glUseProgram(program_);
  // The two samplers must name different units even when a draw uses one of them: OpenGL refuses
  // to draw when samplers of different types share a unit. BindTexture puts 2D textures on unit 0
  // and cubes on unit 1 to match.
  gl_->glUniform1i(uniforms_->texture2D, 0);
  gl_->glUniform1i(uniforms_->textureCube, 1);
  gl_->glGenVertexArrays(1, &vao_);
  // A core context has no default vertex array, so attributes and draws need one bound.
  gl_->glBindVertexArray(vao_);
  gl_->glGenSamplers(1, &sampler_);
  gl_->glGenFramebuffers(1, &cubeFbo_);
  // Flat shading takes a triangle's first vertex, as the drawing code expects.
  gl_->glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Uploads and read-backs here use four bytes a pixel, so each row's length is a multiple of 4
  // and this alignment adds no padding.
  gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return true;
}

// Deletes the OpenGL objects while the context is current, and sets the single names to 0. The
// maps are left as they are; both callers clear them right after.
void GlRenderer::FreeObjects() {
  for (const auto& [id, buffer] : buffers_) gl_->glDeleteBuffers(1, &buffer.name);
  for (const auto& [id, texture] : textures_) gl_->glDeleteTextures(1, &texture.name);
  for (const auto& [id, depth] : depths_) gl_->glDeleteRenderbuffers(1, &depth);
  if (backFbo_) gl_->glDeleteFramebuffers(1, &backFbo_);
  if (backColor_) gl_->glDeleteRenderbuffers(1, &backColor_);
  if (backDepth_) gl_->glDeleteRenderbuffers(1, &backDepth_);
  if (cubeFbo_) gl_->glDeleteFramebuffers(1, &cubeFbo_);
  if (sampler_) gl_->glDeleteSamplers(1, &sampler_);
  if (vao_) gl_->glDeleteVertexArrays(1, &vao_);
  if (program_) gl_->glDeleteProgram(program_);
  // Zero marks a name as not made. The sizes go back to 0 too, so that EnsureBackBuffer compares
  // against no earlier buffer.
  backFbo_ = backColor_ = backDepth_ = cubeFbo_ = sampler_ = vao_ = program_ = 0;
  backWidth_ = backHeight_ = 0;
}

// The items carry an id but no check of kind, so each id is looked up in all three maps. An id
// that is in none, because the job that would have created its object never ran or the context
// changed since, is skipped.
void GlRenderer::FreeGarbage(const std::vector<GarbageItem>& garbage) {
  for (const GarbageItem& item : garbage) {
    if (auto b = buffers_.find(item.id); b != buffers_.end()) {
      gl_->glDeleteBuffers(1, &b->second.name);
      buffers_.erase(b);
    }
    if (auto t = textures_.find(item.id); t != textures_.end()) {
      gl_->glDeleteTextures(1, &t->second.name);
      textures_.erase(t);
    }
    if (auto d = depths_.find(item.id); d != depths_.end()) {
      gl_->glDeleteRenderbuffers(1, &d->second);
      depths_.erase(d);
      // The edge length goes together with the depth buffer; BindTarget compares it to decide
      // whether storage must be allocated.
      depthEdges_.erase(item.id);
    }
  }
}

// Keeps the back buffer while its size stays the same, picture included. Another size replaces the
// three objects, so the old picture is lost and the new one starts cleared.
void GlRenderer::EnsureBackBuffer(std::uint32_t width, std::uint32_t height) {
  if (backFbo_ && width == backWidth_ && height == backHeight_) return;
  if (backFbo_) gl_->glDeleteFramebuffers(1, &backFbo_);
  if (backColor_) gl_->glDeleteRenderbuffers(1, &backColor_);
  if (backDepth_) gl_->glDeleteRenderbuffers(1, &backDepth_);
  gl_->glGenFramebuffers(1, &backFbo_);
  gl_->glGenRenderbuffers(1, &backColor_);
  gl_->glGenRenderbuffers(1, &backDepth_);
  // No alpha in the colour buffer: blending reads the destination alpha as 1.
  gl_->glBindRenderbuffer(GL_RENDERBUFFER, backColor_);
  gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  gl_->glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
  gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                             static_cast<GLsizei>(height));
  gl_->glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
  gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor_);
  gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
  if (gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Recorded without stopping; Prepare goes on and the text waits for TakeMessages.
    messages_.push_back("the back buffer's frame buffer is incomplete");
  }
  backWidth_ = width;
  backHeight_ = height;
  // A new back buffer starts black with cleared depth and stencil.
  gl_->glDisable(GL_SCISSOR_TEST);
  // glClear obeys the scissor rectangle and the write masks, which an earlier draw or clear may
  // have left restricted, so all of them are opened before it.
  gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_->glDepthMask(GL_TRUE);
  gl_->glStencilMask(0xFF);
  gl_->glClearColor(0, 0, 0, 1);
  gl_->glClearDepth(1.0);
  gl_->glClearStencil(0);
  gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Gives the cube texture for an id, making it on first use either as a target or as a texture to
// sample. An existing cube is returned as it is: edge counts only at creation. 2D textures live in
// the same map, so ids must not be shared between the two kinds.
unsigned GlRenderer::EnsureCube(std::uint64_t id, std::uint32_t edge) {
  if (auto it = textures_.find(id); it != textures_.end()) return it->second.name;
  unsigned name = 0;
  gl_->glGenTextures(1, &name);
  // Creation happens on unit 1, where cubes are bound, and leaves that unit active. BindTexture
  // therefore selects its units itself.
  gl_->glActiveTexture(GL_TEXTURE1);
  gl_->glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  // Each word is 0xAARRGGBB, so 0xFF000000 is opaque black; a face sampled before it was drawn or
  // cleared shows that instead of undefined memory.
  const std::vector<std::uint32_t> black(static_cast<std::size_t>(edge) * edge, 0xFF000000u);
  for (int face = 0; face < 6; ++face) {
    gl_->glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, static_cast<GLsizei>(edge),
                      static_cast<GLsizei>(edge), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, black.data());
  }
  // States that level 0 is the only one. This belongs to the texture and not to the sampler
  // object, so BindTexture's sampler settings cannot supply it.
  gl_->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
  textures_[id] = {name, true};
  return name;
}

// Binds where the next clear or draw goes and returns the target's height with the flip flag. Cube
// id 0 stands for the back buffer.
GlRenderer::TargetGeometry GlRenderer::BindTarget(const TargetJob& target) {
  if (target.cubeId == 0) {
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    return {backHeight_, false};
  }
  const unsigned cube = EnsureCube(target.cubeId, target.edge);
  // The depth buffer goes by its own id, so targets that name the same depthId share it, and its
  // contents last while the edge stays the same. operator[] adds a 0 for a new id, which the next
  // test takes as not made yet.
  unsigned& depth = depths_[target.depthId];
  std::uint32_t& depthEdge = depthEdges_[target.depthId];
  if (depth == 0 || depthEdge != target.edge) {
    if (depth == 0) gl_->glGenRenderbuffers(1, &depth);
    gl_->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // Allocating storage again keeps the name but leaves depth and stencil undefined until they
    // are cleared.
    gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(target.edge),
                               static_cast<GLsizei>(target.edge));
    depthEdge = target.edge;
  }
  gl_->glBindFramebuffer(GL_FRAMEBUFFER, cubeFbo_);
  // One frame buffer object serves all cube faces; the wanted face is attached anew each time. The
  // six face constants are consecutive, so face must be 0 to 5.
  gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(target.face), cube, 0);
  gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    messages_.push_back("a cube face's frame buffer is incomplete");
  }
  // A face's first texel row is the top of what is drawn into it, so faces are drawn upside down.
  return {target.edge, true};
}

// Viewports count y from the top, OpenGL from the bottom. In a back buffer 480 high, a viewport
// with y 10 and height 100 starts at 480 - 110 = 370. A flipped target already has its top at row
// 0, so y is used unchanged.
void GlRenderer::SetViewport(const Viewport& v, const TargetGeometry& geometry) {
  const GLint y = geometry.flipped ? static_cast<GLint>(v.y)
                                   : static_cast<GLint>(geometry.height) - static_cast<GLint>(v.y + v.height);
  gl_->glViewport(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
  // The scissor box takes the same rectangle but has an effect only in Clear, which switches the
  // test on for its own glClear.
  gl_->glScissor(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
  gl_->glDepthRange(v.minZ, v.maxZ);
}

// Binds the target and viewport itself, so it needs no earlier draw. The flags choose which of
// colour, depth and stencil are cleared; the values of the others are set but unused.
void GlRenderer::Clear(const ClearJob& job) {
  const TargetGeometry geometry = BindTarget(job.target);
  SetViewport(job.viewport, geometry);
  // Clearing reaches the viewport only and ignores the write masks of drawing.
  gl_->glEnable(GL_SCISSOR_TEST);
  gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl_->glDepthMask(GL_TRUE);
  // These masks stay open afterwards; ApplyFixedStates sets the ones a draw depends on again.
  gl_->glStencilMask(0xFF);
  const ColorValue c = ToColorValue(job.color);
  gl_->glClearColor(c.r, c.g, c.b, c.a);
  gl_->glClearDepth(job.z);
  gl_->glClearStencil(static_cast<GLint>(job.stencil & 0xFF));
  GLbitfield bits = 0;
  if (job.flags & kClearTarget) bits |= GL_COLOR_BUFFER_BIT;
  if (job.flags & kClearZBuffer) bits |= GL_DEPTH_BUFFER_BIT;
  if (job.flags & kClearStencil) bits |= GL_STENCIL_BUFFER_BIT;
  gl_->glClear(bits);
  // Switched off again because draws do not use the scissor test.
  gl_->glDisable(GL_SCISSOR_TEST);
}

// Leaves the buffer bound to GL_ARRAY_BUFFER even when there is nothing to upload: SetAttributes
// ties its pointers to whichever buffer is bound at that moment.
void GlRenderer::UploadBuffer(const DrawJob& job) {
  Buffer& buffer = buffers_[job.bufferId];
  if (buffer.name == 0) gl_->glGenBuffers(1, &buffer.name);
  gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
  if (!job.uploadBuffer) return;
  // A partial upload needs storage of the right length to write into. If 64 bytes at offset 256
  // arrive for a new buffer of 1024, the store is first allocated without data and then bytes 256
  // to 319 are written; the rest stays undefined until uploaded.
  if (job.buffer.whole || buffer.size != job.bufferLength) {
    gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(job.bufferLength),
                      job.buffer.whole ? job.buffer.bytes.data() : nullptr, GL_DYNAMIC_DRAW);
    buffer.size = job.bufferLength;
    if (job.buffer.whole) return;
  }
  gl_->glBufferSubData(GL_ARRAY_BUFFER, job.buffer.offset, static_cast<GLsizeiptr>(job.buffer.bytes.size()),
                       job.buffer.bytes.data());
}

// Kind 1 is a 2D texture and kind 2 a cube; with other values both units end up empty. The unit
// that is not in use is unbound, so a texture of an earlier draw does not linger there.
void GlRenderer::BindTexture(const DrawJob& job) {
  gl_->glActiveTexture(GL_TEXTURE0);
  if (job.textureKind == 1) {
    TextureObject& texture = textures_[job.textureId];
    if (texture.name == 0) gl_->glGenTextures(1, &texture.name);
    gl_->glBindTexture(GL_TEXTURE_2D, texture.name);
    if (job.uploadTexture) {
      // Rows go up top first, so texture coordinate (0, 0) is the image's top-left corner.
      gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(job.textureWidth),
                        static_cast<GLsizei>(job.textureHeight), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        job.texels.data());
      gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
  } else {
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl_->glActiveTexture(GL_TEXTURE1);
  if (job.textureKind == 2) {
    // For a cube the job's width is the edge length. No texels are uploaded here: a cube's
    // contents come from drawing or clearing its faces.
    gl_->glBindTexture(GL_TEXTURE_CUBE_MAP, EnsureCube(job.textureId, job.textureWidth));
  } else {
    gl_->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  // Wrapping and filtering sit in one sampler object that overrides the textures' own settings, so
  // two draws can use one texture with different modes without touching it.
  gl_->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, AddressMode(job.Get(SamplerState::AddressU)));
  gl_->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, AddressMode(job.Get(SamplerState::AddressV)));
  gl_->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, AddressMode(job.Get(SamplerState::AddressW)));
  gl_->glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, Filter(job.Get(SamplerState::MagFilter)));
  gl_->glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, Filter(job.Get(SamplerState::MinFilter)));
  gl_->glBindSampler(0, sampler_);
  gl_->glBindSampler(1, sampler_);
}

// Sets the tests, masks, blending, culling and depth bias anew for each draw, with an else branch
// wherever a state can be off, so nothing from an earlier draw or clear leaks in.
void GlRenderer::ApplyFixedStates(const DrawJob& job, bool flipped) {
  if (job.Get(RenderState::ZEnable)) {
    gl_->glEnable(GL_DEPTH_TEST);
    gl_->glDepthFunc(CompareFunc(job.Get(RenderState::ZFunc)));
  } else {
    // With the depth test off OpenGL writes no depth either, whatever the mask set below says.
    gl_->glDisable(GL_DEPTH_TEST);
  }
  gl_->glDepthMask(job.Get(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);

  if (job.Get(RenderState::StencilEnable)) {
    gl_->glEnable(GL_STENCIL_TEST);
    // The mask is applied to both the reference and the stored value before they are compared. The
    // three operations after it go in OpenGL's own order: stencil failed, depth failed, both
    // passed.
    gl_->glStencilFunc(CompareFunc(job.Get(RenderState::StencilFunc)),
                       static_cast<GLint>(job.Get(RenderState::StencilRef) & 0xFF),
                       job.Get(RenderState::StencilMask));
    gl_->glStencilOp(StencilAction(job.Get(RenderState::StencilFail)),
                     StencilAction(job.Get(RenderState::StencilZFail)),
                     StencilAction(job.Get(RenderState::StencilPass)));
    gl_->glStencilMask(job.Get(RenderState::StencilWriteMask));
  } else {
    gl_->glDisable(GL_STENCIL_TEST);
  }

  if (job.Get(RenderState::AlphaBlendEnable)) {
    gl_->glEnable(GL_BLEND);
    gl_->glBlendFunc(BlendFactor(job.Get(RenderState::SrcBlend)), BlendFactor(job.Get(RenderState::DestBlend)));
  } else {
    gl_->glDisable(GL_BLEND);
  }
  gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Clockwise means clockwise on the screen; a flipped target reverses the winding OpenGL sees.
  const auto cull = static_cast<Cull>(job.Get(RenderState::CullMode));
  if (cull == Cull::None) {
    gl_->glDisable(GL_CULL_FACE);
  } else {
    gl_->glEnable(GL_CULL_FACE);
    // An example: a triangle clockwise on the screen is clockwise to OpenGL on the back buffer, so
    // with GL_CCW as front it is a back face. On a flipped target OpenGL sees it
    // counter-clockwise, and GL_CW as front makes it a back face again. The choice of face below
    // can thus ignore flipping.
    gl_->glFrontFace(flipped ? GL_CW : GL_CCW);
    gl_->glCullFace(cull == Cull::Clockwise ? GL_BACK : GL_FRONT);
  }

  // The bias is in depth units; polygon offset units are steps of the 24-bit depth buffer.
  const float bias = std::bit_cast<float>(job.Get(RenderState::DepthBias));
  // The state word holds a float's bits, so it may also spell infinity or NaN; those count as no
  // bias.
  if (bias != 0.0f && std::isfinite(bias)) {
    gl_->glEnable(GL_POLYGON_OFFSET_FILL);
    gl_->glEnable(GL_POLYGON_OFFSET_LINE);
    // 16777215 is 2^24 - 1, the number of steps in a 24-bit buffer: a bias of 0.001 becomes about
    // 16777 units. The first argument is 0 because slope plays no part.
    gl_->glPolygonOffset(0.0f, bias * 16777215.0f);
  } else {
    gl_->glDisable(GL_POLYGON_OFFSET_FILL);
    gl_->glDisable(GL_POLYGON_OFFSET_LINE);
  }
}

// Hands the job's matrices, material, lights and texture stage to the program, which must be in
// use already. Every uniform but the two sampler units is sent again for each draw, except the
// light arrays when there are no lights.
void GlRenderer::SetUniforms(const DrawJob& job, bool flipped) {
  const Uniforms& u = *uniforms_;
  // Vectors are rows multiplied from the left, so the world matrix comes first and the view matrix
  // second.
  const Matrix worldView = MatrixMultiply(job.world, job.view);
  gl_->glUniformMatrix4fv(u.worldView, 1, GL_FALSE, worldView.m);
  gl_->glUniformMatrix4fv(u.projection, 1, GL_FALSE, job.projection.m);
  const std::array<float, 9> normal = NormalMatrix(worldView);
  // The array is row-major but OpenGL reads it by columns and is told not to transpose. The
  // shader's matrix is thus the transposed one, and matrix times column vector there equals row
  // vector times matrix here.
  gl_->glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normal.data());
  const bool preTransformed = (job.fvf & kFvfXyzRhw) != 0;
  const bool hasColor = (job.fvf & kFvfDiffuse) != 0;
  // Vertices given in screen coordinates are not lit, even if the state asks for lighting.
  const bool lighting = job.Get(RenderState::Lighting) != 0 && !preTransformed;
  const bool specular = job.Get(RenderState::SpecularEnable) != 0;
  gl_->glUniform1i(u.preTransformed, preTransformed);
  gl_->glUniform4f(u.viewportRect, static_cast<float>(job.viewport.x), static_cast<float>(job.viewport.y),
                   static_cast<float>(job.viewport.width), static_cast<float>(job.viewport.height));
  gl_->glUniform1f(u.flipY, flipped ? -1.0f : 1.0f);
  gl_->glUniform1i(u.lighting, lighting);
  gl_->glUniform1i(u.hasVertexColor, hasColor);
  // The vertex colour stands in for the material's diffuse colour only if the state selects it and
  // the vertices really carry one.
  gl_->glUniform1i(u.diffuseFromVertex,
                   hasColor && static_cast<MaterialSource>(job.Get(RenderState::DiffuseMaterialSource)) ==
                                   MaterialSource::Color1);
  gl_->glUniform1i(u.specularEnable, specular);
  gl_->glUniform1i(u.localViewer, job.Get(RenderState::LocalViewer) != 0);
  gl_->glUniform1i(u.reflectionCoords, static_cast<TexCoordSource>(job.Get(TextureStageState::TexCoordIndex)) ==
                                           TexCoordSource::CameraSpaceReflectionVector);
  float color[4];
  PutColor(color, ToColorValue(job.Get(RenderState::Ambient)));
  gl_->glUniform4fv(u.globalAmbient, 1, color);
  PutColor(color, job.material.diffuse);
  gl_->glUniform4fv(u.materialDiffuse, 1, color);
  PutColor(color, job.material.ambient);
  gl_->glUniform4fv(u.materialAmbient, 1, color);
  PutColor(color, job.material.specular);
  gl_->glUniform4fv(u.materialSpecular, 1, color);
  PutColor(color, job.material.emissive);
  gl_->glUniform4fv(u.materialEmissive, 1, color);
  gl_->glUniform1f(u.materialPower, job.material.power);

  const auto count = static_cast<GLsizei>(job.lights.size());
  // The arrays have room for kMaxActiveLights lights, and the loop below writes one entry per
  // light of the job, so a job must not hold more than that.
  GLint types[kMaxActiveLights] = {};
  float diffuse[kMaxActiveLights * 4] = {}, specularColors[kMaxActiveLights * 4] = {}, ambient[kMaxActiveLights * 4] = {};
  float position[kMaxActiveLights * 3] = {}, direction[kMaxActiveLights * 3] = {};
  float attenuation[kMaxActiveLights * 4] = {}, spot[kMaxActiveLights * 3] = {};
  for (std::size_t i = 0; i < job.lights.size(); ++i) {
    const Light& l = job.lights[i];
    types[i] = static_cast<GLint>(l.type);
    PutColor(&diffuse[i * 4], l.diffuse);
    PutColor(&specularColors[i * 4], l.specular);
    PutColor(&ambient[i * 4], l.ambient);
    // Lights are given in world coordinates and shine in camera space.
    const Vec3 p = Vec3TransformCoord(l.position, job.view);
    // Normalized after the transform, since the given direction may have any length and the view
    // matrix may scale it.
    const Vec3 d = Vec3Normalize(Vec3TransformNormal(l.direction, job.view));
    position[i * 3] = p.x, position[i * 3 + 1] = p.y, position[i * 3 + 2] = p.z;
    direction[i * 3] = d.x, direction[i * 3 + 1] = d.y, direction[i * 3 + 2] = d.z;
    attenuation[i * 4] = l.attenuation0;
    attenuation[i * 4 + 1] = l.attenuation1;
    attenuation[i * 4 + 2] = l.attenuation2;
    // The range travels as the fourth component beside the three attenuation factors, which saves
    // a uniform of its own.
    attenuation[i * 4 + 3] = l.range;
    // theta and phi are full cone angles in radians, so half of each is measured from the axis: a
    // theta of 1.57 gives cos(0.785), about 0.707. Computing the cosines here spares the shader
    // doing it.
    spot[i * 3] = std::cos(l.theta / 2.0f);
    spot[i * 3 + 1] = std::cos(l.phi / 2.0f);
    spot[i * 3 + 2] = l.falloff;
  }
  gl_->glUniform1i(u.lightCount, count);
  // Without lights the arrays keep what an earlier draw sent; the count of 0 set above is what
  // describes this draw.
  if (count > 0) {
    gl_->glUniform1iv(u.lightType, count, types);
    gl_->glUniform4fv(u.lightDiffuse, count, diffuse);
    gl_->glUniform4fv(u.lightSpecular, count, specularColors);
    gl_->glUniform4fv(u.lightAmbient, count, ambient);
    gl_->glUniform3fv(u.lightPosition, count, position);
    gl_->glUniform3fv(u.lightDirection, count, direction);
    gl_->glUniform4fv(u.lightAttenuation, count, attenuation);
    gl_->glUniform3fv(u.lightSpot, count, spot);
  }

  gl_->glUniform1i(u.flat, static_cast<ShadeMode>(job.Get(RenderState::ShadeMode)) == ShadeMode::Flat);
  gl_->glUniform1i(u.textureKind, job.textureKind);
  gl_->glUniform1i(u.colorOp, static_cast<GLint>(job.Get(TextureStageState::ColorOp)));
  gl_->glUniform1i(u.colorArg1, static_cast<GLint>(job.Get(TextureStageState::ColorArg1)));
  gl_->glUniform1i(u.colorArg2, static_cast<GLint>(job.Get(TextureStageState::ColorArg2)));
  gl_->glUniform1i(u.alphaOp, static_cast<GLint>(job.Get(TextureStageState::AlphaOp)));
  gl_->glUniform1i(u.alphaArg1, static_cast<GLint>(job.Get(TextureStageState::AlphaArg1)));
  gl_->glUniform1i(u.alphaArg2, static_cast<GLint>(job.Get(TextureStageState::AlphaArg2)));
  gl_->glUniform1i(u.addSpecular, lighting && specular);
  gl_->glUniform1i(u.alphaTest, job.Get(RenderState::AlphaTestEnable) != 0);
  gl_->glUniform1i(u.alphaFunc, static_cast<GLint>(job.Get(RenderState::AlphaFunc)));
  // Only the low byte counts, so the reference lies between 0 and 255; 0x1FF becomes 255.
  gl_->glUniform1i(u.alphaRef, static_cast<GLint>(job.Get(RenderState::AlphaRef) & 0xFF));
}

// Works out the vertex layout from the format flags. Parts follow each other in the order
// position, normal, colour, texture coordinates, and a missing part takes no room. Position,
// normal and texture coordinates, for example, lie at 0, 12 and 24 and end at 32. The buffer from
// UploadBuffer and the vertex array must be bound.
void GlRenderer::SetAttributes(const DrawJob& job) {
  const auto stride = static_cast<GLsizei>(job.stride);
  std::uintptr_t offset = job.streamOffset;
  auto attribute = [&](GLuint index, GLint size, GLenum type, GLboolean normalized, std::uintptr_t bytes) {
    // The shared offset moves on with each call, so the calls below have to stay in the order the
    // parts have in memory.
    gl_->glEnableVertexAttribArray(index);
    gl_->glVertexAttribPointer(index, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
    offset += bytes;
  };
  if (job.fvf & kFvfXyzRhw) {
    attribute(0, 4, GL_FLOAT, GL_FALSE, 16);
  } else {
    attribute(0, 3, GL_FLOAT, GL_FALSE, 12);
  }
  if (job.fvf & kFvfNormal) {
    attribute(1, 3, GL_FLOAT, GL_FALSE, 12);
  } else {
    // The vertex array remembers enabled attributes from the last draw, so an absent one must be
    // switched off; the shader then reads the constant set next.
    gl_->glDisableVertexAttribArray(1);
    context_->functions()->glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
  }
  if (job.fvf & kFvfDiffuse) {
    // Colours are 0xAARRGGBB words: bytes blue, green, red, alpha.
    attribute(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  } else {
    gl_->glDisableVertexAttribArray(2);
    // Vertices without a colour count as opaque white, which leaves a product with it unchanged.
    context_->functions()->glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (job.fvf & kFvfTex1) {
    attribute(3, 2, GL_FLOAT, GL_FALSE, 8);
  } else {
    gl_->glDisableVertexAttribArray(3);
    context_->functions()->glVertexAttrib2f(3, 0.0f, 0.0f);
  }
}

// The order matters in places: BindTarget may create a cube and change the active texture unit, so
// it precedes BindTexture; the program must be in use before SetUniforms; and SetAttributes needs
// the buffer that UploadBuffer bound. Prepare must have succeeded.
void GlRenderer::Draw(const DrawJob& job) {
  const TargetGeometry geometry = BindTarget(job.target);
  SetViewport(job.viewport, geometry);
  gl_->glUseProgram(program_);
  gl_->glBindVertexArray(vao_);
  UploadBuffer(job);
  BindTexture(job);
  ApplyFixedStates(job, geometry.flipped);
  SetUniforms(job, geometry.flipped);
  SetAttributes(job);
  gl_->glDrawArrays(PrimitiveMode(job.primitive), static_cast<GLint>(job.startVertex),
                    static_cast<GLsizei>(job.vertexCount));
}

// Copies the back buffer, not a cube face, to an RGBA image of the same size. glReadPixels waits
// until the drawing before it is done, so the picture is complete but the call can stall. Alpha
// comes out as 255, since the buffer stores none.
Image GlRenderer::ReadBack() {
  Image image;
  image.width = static_cast<int>(backWidth_);
  image.height = static_cast<int>(backHeight_);
  const std::size_t row = static_cast<std::size_t>(backWidth_) * 4;
  std::vector<std::uint8_t> bottomUp(row * backHeight_);
  // Bound explicitly because the last job may have drawn into a cube face. The next Clear or Draw
  // binds its own target again.
  gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
  gl_->glReadBuffer(GL_COLOR_ATTACHMENT0);
  gl_->glReadPixels(0, 0, static_cast<GLsizei>(backWidth_), static_cast<GLsizei>(backHeight_), GL_RGBA,
                    GL_UNSIGNED_BYTE, bottomUp.data());
  // OpenGL reads the bottom row first; the image keeps the top row first.
  image.rgba.resize(bottomUp.size());
  for (std::uint32_t y = 0; y < backHeight_; ++y) {
    // With a height of 480, image row 0 comes from row 479 of the read data and row 479 from row
    // 0.
    std::memcpy(&image.rgba[y * row], &bottomUp[(backHeight_ - 1 - y) * row], row);
  }
  return image;
}

// Empty while there is no function table, that is before a successful Prepare or after Release.
// Otherwise the context must be current on the calling thread.
std::string GlRenderer::RendererName() {
  const auto* name = gl_ ? gl_->glGetString(GL_RENDERER) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// Swapping with an empty list hands each message out once and leaves the renderer ready to gather
// new ones.
std::vector<std::string> GlRenderer::TakeMessages() {
  std::vector<std::string> taken;
  taken.swap(messages_);
  return taken;
}

}  // namespace platform::gfx
