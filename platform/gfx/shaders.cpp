/*
 * Assembles the GLSL text of a vertex and a fragment stage, each a shared block of generated
 * constants followed by a fixed body. The vertex stage turns pixel or model positions into clip
 * space and outputs a diffuse and a specular colour, lit or not, plus a texture coordinate. The
 * fragment stage runs these through the texture stage, adds specular, clamps and applies the alpha
 * test. Uniforms choose the path through both, so the text does not depend on the current state.
 * Nothing is cached: each call builds a new string.
 */
#include "platform/gfx/shaders.h"

#include "platform/gfx/lights.h"
#include "platform/gfx/render_states.h"

namespace platform::gfx {

namespace {

// Constant("kX", 3) gives "const int kX = 3;" and a newline. The literal initialiser makes the
// name a constant expression, which GLSL demands for an array size such as that of the light
// arrays. The type is int because the uniforms compared with these names are int.
std::string Constant(const char* name, int value) {
  return std::string("const int ") + name + " = " + std::to_string(value) + ";\n";
}

// GLSL 3.30 has no enums, so they cross over as integers. After the cast both overloads fit
// equally well and C++ prefers the non-template one, so the inner call ends there and does not
// recurse.
template <class E>
std::string Constant(const char* name, E value) {
  return Constant(name, static_cast<int>(value));
}

// Shared by both stages.
std::string Prelude() {
  // GLSL wants #version before anything but blanks and comments, and the bodies use these names,
  // so this text must come first. A value without a constant here falls through the bodies'
  // comparisons to their last answer: an unlisted comparison passes, an unlisted operation or
  // argument yields the diffuse colour. A new enum value with its own behaviour therefore needs
  // both a constant and a branch.
  return "#version 330 core\n" + Constant("kMaxLights", static_cast<int>(kMaxActiveLights)) +
         Constant("kPoint", LightType::Point) + Constant("kSpot", LightType::Spot) +
         Constant("kDirectional", LightType::Directional) + Constant("kOpDisable", TextureOp::Disable) +
         Constant("kOpSelectArg1", TextureOp::SelectArg1) + Constant("kOpSelectArg2", TextureOp::SelectArg2) +
         Constant("kOpModulate", TextureOp::Modulate) +
         Constant("kOpBlendDiffuseAlpha", TextureOp::BlendDiffuseAlpha) +
         Constant("kArgTexture", TextureArg::Texture) + Constant("kNever", Compare::Never) +
         Constant("kLess", Compare::Less) + Constant("kEqual", Compare::Equal) +
         Constant("kLessEqual", Compare::LessEqual) + Constant("kGreater", Compare::Greater) +
         Constant("kNotEqual", Compare::NotEqual) + Constant("kGreaterEqual", Compare::GreaterEqual);
}

// Matrices arrive untransposed from row-major storage, so M * v here is v x M there.
constexpr const char* kVertexBody = R"glsl(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTexCoord;

uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uPreTransformed;   // positions are pixels with depth and 1/w
uniform vec4 uViewportRect;     // x, y, width, height in pixels
uniform float uFlipY;           // -1 while drawing into a cube face
uniform bool uLighting;
uniform bool uHasVertexColor;
uniform bool uDiffuseFromVertex;
uniform bool uSpecularEnable;
uniform bool uLocalViewer;
uniform bool uReflectionCoords;
uniform vec4 uGlobalAmbient;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform int uLightCount;
uniform int uLightType[kMaxLights];
uniform vec4 uLightDiffuse[kMaxLights];
uniform vec4 uLightSpecular[kMaxLights];
uniform vec4 uLightAmbient[kMaxLights];
uniform vec3 uLightPosition[kMaxLights];   // camera space
uniform vec3 uLightDirection[kMaxLights];  // camera space, unit length, where the light shines to
uniform vec4 uLightAttenuation[kMaxLights];  // a0, a1, a2, range
uniform vec3 uLightSpot[kMaxLights];         // cos(theta / 2), cos(phi / 2), falloff

out vec4 vDiffuse;
out vec4 vSpecular;
flat out vec4 vDiffuseFlat;
flat out vec4 vSpecularFlat;
out vec3 vTexCoord;
invariant gl_Position;

vec3 SafeNormalize(vec3 v) {
  float len = length(v);
  return len > 0.0 ? v / len : vec3(0.0);
}

// The share of a spot light's cone that reaches the direction rho (cosine to the axis).
float SpotFactor(int i, float rho) {
  float cosInner = uLightSpot[i].x;
  float cosOuter = uLightSpot[i].y;
  if (rho > cosInner) return 1.0;
  if (rho <= cosOuter) return 0.0;
  return pow((rho - cosOuter) / (cosInner - cosOuter), uLightSpot[i].z);
}

void Light(vec3 p, vec3 n, out vec4 diffuse, out vec4 specular) {
  vec4 matDiffuse = uDiffuseFromVertex ? aDiffuse : uMaterialDiffuse;
  vec3 toEye = uLocalViewer ? SafeNormalize(-p) : vec3(0.0, 0.0, -1.0);
  vec3 ambientSum = vec3(0.0);
  vec3 diffuseSum = vec3(0.0);
  vec3 specularSum = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float factor = 1.0;  // attenuation x spot
    if (uLightType[i] == kDirectional) {
      l = -uLightDirection[i];
    } else {
      vec3 toLight = uLightPosition[i] - p;
      float d = length(toLight);
      if (d > uLightAttenuation[i].w) continue;
      l = SafeNormalize(toLight);
      float denominator = uLightAttenuation[i].x + uLightAttenuation[i].y * d + uLightAttenuation[i].z * d * d;
      factor = 1.0 / max(denominator, 1e-20);
      if (uLightType[i] == kSpot) factor *= SpotFactor(i, dot(uLightDirection[i], -l));
    }
    ambientSum += uLightAmbient[i].rgb * factor;
    float nl = dot(n, l);
    if (nl <= 0.0) continue;
    diffuseSum += uLightDiffuse[i].rgb * (nl * factor);
    if (uSpecularEnable) {
      float nh = max(dot(n, SafeNormalize(toEye + l)), 0.0);
      float highlight = uMaterialPower == 0.0 ? 1.0 : (nh > 0.0 ? pow(nh, uMaterialPower) : 0.0);
      specularSum += uLightSpecular[i].rgb * (highlight * factor);
    }
  }
  vec3 color = uMaterialEmissive.rgb + uMaterialAmbient.rgb * (uGlobalAmbient.rgb + ambientSum) +
               matDiffuse.rgb * diffuseSum;
  diffuse = clamp(vec4(color, matDiffuse.a), 0.0, 1.0);
  specular = vec4(clamp(uMaterialSpecular.rgb * specularSum, 0.0, 1.0), 0.0);
}

void main() {
  vec4 unlit = uHasVertexColor ? aDiffuse : vec4(1.0);
  if (uPreTransformed) {
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2((aPosition.x - uViewportRect.x) / uViewportRect.z * 2.0 - 1.0,
                    1.0 - (aPosition.y - uViewportRect.y) / uViewportRect.w * 2.0);
    gl_Position = vec4(ndc.x * w, ndc.y * w * uFlipY, (2.0 * aPosition.z - 1.0) * w, w);
    vDiffuse = unlit;
    vSpecular = vec4(0.0);
    vTexCoord = vec3(aTexCoord, 0.0);
  } else {
    vec4 camera = uWorldView * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * camera;
    // Direct3D's clip depth runs from 0 to w, OpenGL's from -w to w.
    clip.z = 2.0 * clip.z - clip.w;
    clip.y *= uFlipY;
    gl_Position = clip;
    vec3 p = camera.xyz;
    // Normalised on purpose: a scaled scene keeps its brightness.
    vec3 n = SafeNormalize(uNormalMatrix * aNormal);
    if (uLighting) {
      Light(p, n, vDiffuse, vSpecular);
    } else {
      vDiffuse = unlit;
      vSpecular = vec4(0.0);
    }
    if (uReflectionCoords) {
      vec3 e = uLocalViewer ? SafeNormalize(-p) : vec3(0.0, 0.0, -1.0);
      vTexCoord = 2.0 * dot(e, n) * n - e;
    } else {
      vTexCoord = vec3(aTexCoord, 0.0);
    }
  }
  vDiffuseFlat = vDiffuse;
  vSpecularFlat = vSpecular;
}
)glsl";

// Interpolation is fixed at compile time but uFlat is a runtime switch, hence two inputs per
// colour. The samplers differ in type, so they need different texture units even when one is idle,
// or OpenGL refuses the draw. BlendDiffuseAlpha with diffuse alpha 0.25, a1 0.8 and a2 0.4 gives
// 0.2 + 0.3 = 0.5. A disabled colour operation switches off the alpha operation too. Specular
// comes after the stage so that the texture does not darken it. The alpha test compares rounded
// bytes: 0.5 becomes 128, which passes GreaterEqual 128 but fails Greater 128.
constexpr const char* kFragmentBody = R"glsl(
in vec4 vDiffuse;
in vec4 vSpecular;
flat in vec4 vDiffuseFlat;
flat in vec4 vSpecularFlat;
in vec3 vTexCoord;

uniform bool uFlat;
uniform int uTextureKind;  // 0 none, 1 flat, 2 cube
uniform sampler2D uTexture2D;
uniform samplerCube uTextureCube;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform bool uAddSpecular;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform int uAlphaRef;

out vec4 fragColor;

// Stage 0 has no previous stage, so Current is the diffuse colour.
vec4 Argument(int arg, vec4 texel, vec4 diffuse) {
  return arg == kArgTexture ? texel : diffuse;
}

vec4 Combine(int op, vec4 a1, vec4 a2, vec4 diffuse) {
  if (op == kOpSelectArg1) return a1;
  if (op == kOpSelectArg2) return a2;
  if (op == kOpModulate) return a1 * a2;
  if (op == kOpBlendDiffuseAlpha) return a1 * diffuse.a + a2 * (1.0 - diffuse.a);
  return diffuse;
}

bool Passes(int func, int value, int reference) {
  if (func == kNever) return false;
  if (func == kLess) return value < reference;
  if (func == kEqual) return value == reference;
  if (func == kLessEqual) return value <= reference;
  if (func == kGreater) return value > reference;
  if (func == kNotEqual) return value != reference;
  if (func == kGreaterEqual) return value >= reference;
  return true;
}

void main() {
  vec4 diffuse = uFlat ? vDiffuseFlat : vDiffuse;
  vec4 specular = uFlat ? vSpecularFlat : vSpecular;
  vec4 texel = vec4(1.0);  // an empty stage samples white
  if (uTextureKind == 1) {
    texel = texture(uTexture2D, vTexCoord.xy);
  } else if (uTextureKind == 2) {
    texel = texture(uTextureCube, vTexCoord);
  }
  vec4 color = diffuse;
  if (uColorOp != kOpDisable) {
    color.rgb = Combine(uColorOp, Argument(uColorArg1, texel, diffuse), Argument(uColorArg2, texel, diffuse),
                        diffuse).rgb;
    if (uAlphaOp != kOpDisable) {
      color.a = Combine(uAlphaOp, Argument(uAlphaArg1, texel, diffuse), Argument(uAlphaArg2, texel, diffuse),
                        diffuse).a;
    }
  }
  if (uAddSpecular) color.rgb += specular.rgb;
  color = clamp(color, 0.0, 1.0);
  if (uAlphaTest && !Passes(uAlphaFunc, int(floor(color.a * 255.0 + 0.5)), uAlphaRef)) discard;
  fragColor = color;
}
)glsl";

}  // namespace

// Pre-transformed positions are multiplied by w, so the hardware's division restores the pixel
// while colours and coordinates still interpolate in perspective: in a viewport 800 wide at x 0,
// pixel 600 is 0.5, and a stored 1/w of 0.5 gives clip x 1 with w 2. A spot with cosines 0.9 and
// 0.7 and falloff 2 gives 0.25 at 0.8; equal cosines never reach the division, as one of the early
// returns takes them. uLightCount must not exceed kMaxLights, the size of the arrays it indexes.
std::string VertexShaderSource() { return Prelude() + kVertexBody; }

// Each input here must match a vertex output in name, type and flat qualifier, or the program does
// not link, so change both bodies together.
std::string FragmentShaderSource() { return Prelude() + kFragmentBody; }

}  // namespace platform::gfx
