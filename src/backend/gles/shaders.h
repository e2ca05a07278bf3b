// GLSL ES 3.00 sources of the renderer's programs (also valid WebGL2 shaders).
#pragma once

#include <string>

namespace backend::shaders {

// Every shader opens the same way: the language line (GLSL ES 3.00, which WebGL2 takes too),
// then the variant's defines or inputs, then its body. The bodies below start after that line.
inline constexpr const char* kVersionLine = "#version 300 es\n";
inline std::string Source(const char* body, const std::string& head = {}) {
  return kVersionLine + head + body;
}

// The inputs of the instanced mesh programs, at the locations the renderer binds them: the
// primitive's vertex (position, normal, texture coordinate) and, per instance, the world matrix
// in four columns, colour, emission (alpha 1 for unlit) and the texture's scale and offset. The
// position and the matrix are always there; a program asks for the rest by these bits.
enum MeshInput : unsigned {
  kNormal = 1u << 0,
  kUv = 1u << 1,
  kColor = 1u << 2,
  kEmission = 1u << 3,
  kUvTransform = 1u << 4
};
inline constexpr unsigned kPositionLocation = 0, kNormalLocation = 1, kUvLocation = 2,
                          kModelLocation = 3, kColorLocation = 7, kEmissionLocation = 8,
                          kUvTransformLocation = 9;
inline std::string MeshInputs(unsigned inputs) {
  struct Input {
    unsigned bit;  // 0: always declared
    unsigned location;
    const char* declaration;
  };
  static constexpr Input kInputs[] = {
      {0, kPositionLocation, "in vec3 aPosition;"},
      {kNormal, kNormalLocation, "in vec3 aNormal;"},
      {kUv, kUvLocation, "in vec2 aUv;"},
      {0, kModelLocation + 0, "in vec4 iModel0;"},
      {0, kModelLocation + 1, "in vec4 iModel1;"},
      {0, kModelLocation + 2, "in vec4 iModel2;"},
      {0, kModelLocation + 3, "in vec4 iModel3;"},
      {kColor, kColorLocation, "in vec4 iColor;"},
      {kEmission, kEmissionLocation, "in vec4 iEmission;"},
      {kUvTransform, kUvTransformLocation, "in vec4 iUvTransform;"}};
  std::string head;
  for (const Input& in : kInputs)
    if (in.bit == 0 || (inputs & in.bit) != 0)
      head += "layout(location = " + std::to_string(in.location) + ") " + in.declaration + "\n";
  return head;
}

// Instanced meshes. Per instance: world matrix, colour, emission (alpha 1 for unlit) and the
// texture's scale and offset. Normals go through the cofactor of the world matrix, which is
// the inverse transpose up to scale, so squashed cylinders and spheres still shade correctly.
inline constexpr const char* kMeshVertexBody = R"(uniform mat4 uViewProjection;
uniform mat4 uLightMatrix;
// A batch may be drawn twice, with and without the shadow lookup (MeshPass::DrawLit): both
// programs must put each vertex at the very same depth.
invariant gl_Position;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmission;
out vec3 vShadow;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float det = dot(m[0], cofactor[0]);
  vNormal = cofactor * aNormal * (det < 0.0 ? -1.0 : 1.0);
  vWorld = world.xyz;
  // Looked up a little off the surface, so lit faces do not shadow themselves.
  vec3 n = normalize(vNormal + vec3(0.0, 1e-6, 0.0));
  vShadow = (uLightMatrix * vec4(world.xyz + n * 0.06, 1.0)).xyz;
  vUv = aUv * iUvTransform.xy + iUvTransform.zw;
  vColor = iColor;
  vEmission = iEmission;
  gl_Position = uViewProjection * world;
}
)";

// Soft toy-like shading: wrapped lambert from the sun (shadowed by the shadow map), a sky/ground
// hemisphere ambient, a rim that lifts silhouettes off the ground and a small highlight; then
// distance fog into the horizon colour.
//
// Variants by define (see MeshFragmentSource): TEXTURED samples the batch's picture, SHADOW_TAPS
// is 1 or 4 filtered lookups of the shadow map, or 0 for pixels no shadow can reach. They are
// defines, not uniforms, because a software rasteriser runs both sides of every branch, uniform
// or not, for every pixel.
inline constexpr const char* kMeshFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmission;
in vec3 vShadow;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
out vec4 fragColor;
float Sun() {
#if SHADOW_TAPS == 0
  return 1.0;
#else
  vec3 p = vShadow;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float lit;
#if SHADOW_TAPS == 1
  {
    // One filtered tap already blends four texels.
    lit = texture(uShadowMap, p);
  }
#else
  {
    float t = uShadowTexel;
    lit = (texture(uShadowMap, vec3(p.xy + vec2(-t, -t), p.z)) +
           texture(uShadowMap, vec3(p.xy + vec2(t, -t), p.z)) +
           texture(uShadowMap, vec3(p.xy + vec2(-t, t), p.z)) +
           texture(uShadowMap, vec3(p.xy + vec2(t, t), p.z))) * 0.25;
  }
#endif
  // Fade out towards the edge of the shadowed box instead of stopping on a line.
  vec2 e = min(p.xy, 1.0 - p.xy);
  return mix(1.0, lit, smoothstep(0.0, 0.2, min(e.x, e.y)));
#endif
}
void main() {
  vec4 base = vColor;
#if TEXTURED
  base *= texture(uTexture, vUv);
#endif
  vec3 toEye = uCameraPosition - vWorld;
  float dist = length(toEye);
  vec3 rgb = base.rgb;
  if (vEmission.a < 0.5) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = toEye / max(dist, 1e-4);
    float ndl = dot(n, uToLight);
    // Scenery takes no shadow. Faces turning away from the sun are dark by their own turn: the
    // map's coarse texels there would only draw steps along a round body's shaded side.
    float sun = vEmission.a > 0.1 ? 1.0 : mix(1.0, Sun(), smoothstep(0.0, 0.25, ndl));
    float diffuse = max(ndl, 0.0) * 0.8 * sun + max(ndl * 0.5 + 0.5, 0.0) * (0.12 + 0.08 * sun);
    vec3 ambient = uAmbient * mix(0.6, 1.1, 0.5 + 0.5 * n.y);
    float facing = 1.0 - max(dot(n, v), 0.0);
    float rim = facing * facing * facing * (0.5 + 0.5 * max(n.y, 0.0));
    // The 40th power by squaring: a software rasteriser pays dearly for pow().
    float h = max(dot(n, normalize(uToLight + v)), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h32 = h8 * h8 * h8 * h8;
    float highlight = h32 * h8 * step(0.0, ndl) * sun;
    rgb = base.rgb * (ambient + uLightColor * diffuse) + (uAmbient + uLightColor) * (rim * 0.22) +
          uLightColor * (highlight * 0.25);
  }
  rgb += vEmission.rgb;
  // Haze: none up close, most of the way by the fog distance, all the way at the horizon.
  float fog = 1.0 - exp(-max(dist - uFog.x, 0.0) * uFog.y);
  fragColor = vec4(mix(rgb, uFogColor, fog), base.a);
}
)";

// The shadow map: the same instances from the sun. Unlit draws (flames, glowing cells, the sky
// backdrop), scenery and grounds (anything over 40 units) cast nothing: their triangles are moved
// out of view. Grounds would only shade the land far below, and cost the whole map in fill.
// Casters: lit meshes no bigger than 40 units, except flat ones lying down (a board, a
// ground), whose shadow would be a sliver under their own edge; the rest are dropped. uHalfSize
// is the batch's primitive's half size (see ShadowPass::CastsShadow, which this mirrors).
inline constexpr const char* kShadowVertexBody = R"(uniform mat4 uViewProjection;
uniform vec3 uHalfSize;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec3 axes = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
  float size = max(axes.x, max(axes.y, axes.z));
  vec3 extent = 2.0 * uHalfSize * axes;
  int thin = extent.x <= extent.y && extent.x <= extent.z ? 0 : extent.y <= extent.z ? 1 : 2;
  float thickness = extent[thin];
  float widest = max(extent.x, max(extent.y, extent.z));
  bool lying = thickness <= 0.3 && thickness * 8.0 <= widest &&
              abs(model[thin].y) > 0.9 * max(axes[thin], 1e-6);
  gl_Position = iEmission.a > 0.1 || size > 40.0 || lying
                    ? vec4(2.0, 2.0, 2.0, 1.0)
                    : uViewProjection * (model * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kShadowFragment = R"(precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Outlines: the back faces of a slightly grown copy of each lit, opaque mesh, in a dark shade of
// its own colour. The growth is a function of the vertex's position alone (each face of a box,
// or the surface of a round body, moves straight out), so vertices that share a place move
// together and no crack opens at a crease. Its size is worked out at each vertex's own depth, so
// the line is as wide in pixels at the near end of a long body as at the far end; drawn without
// multisampling, a line under two pixels wide steps between one and two pixels along a slanted
// edge and drops out where it is thinner still.
// A cone's slanted side moves out by the full width too: its tip and its base's rim go further
// than the rest, as the corners of a thicker cone would (uCone is 1 for the cone).
// Each grown vertex is then pushed back along its line of sight, which leaves it where it is on
// screen: where another part butts onto the body (the nose on the rocket's hull), its grown copy
// no longer pokes out in front of that part as a broken seam, nor fights the body for depth.
inline constexpr const char* kOutlineVertexBody = R"(uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uExtent;
uniform float uWidth;  // the line's width in world units at one unit of depth
uniform float uCone;
out vec4 vColor;
out float vDistance;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec3 axes = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
  vec3 size = axes * uExtent;
  // Unlit, scenery or see-through: no outline. Grounds and tracks need none either, and their
  // grown copies would cost a screenful of fragments.
  if (iEmission.a > 0.1 || iColor.a < 0.99 || max(size.x, max(size.y, size.z)) > 40.0) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    vColor = vec4(0.0);
    vDistance = 0.0;
    return;
  }
  vec3 world = (model * vec4(aPosition, 1.0)).xyz;
  mat3 rotation = mat3(model[0].xyz / max(axes.x, 1e-9), model[1].xyz / max(axes.y, 1e-9),
                       model[2].xyz / max(axes.z, 1e-9));
  // The clip position's w is the vertex's depth in front of the camera.
  float depth = max((uViewProjection * vec4(world, 1.0)).w, 0.0);
  float width = uWidth * depth;
  vec3 along = aPosition / uExtent;  // -1 to 1 on each axis
  vec3 reach = vec3(1.0);
  if (uCone > 0.5) {
    // r the base's radius, h half the height. The rim moves out along the grown side's line and
    // down by as much of a width as keeps it within three widths of where it was (a flat cone's
    // sharp rim would spike out); the tip moves up along the same line.
    float r = max(0.5 * (size.x + size.z), 1e-4), h = max(size.y, 1e-4);
    float slant = sqrt(4.0 * h * h + r * r);
    float down = clamp((6.0 * h - slant) / r, 0.0, 1.0);
    float rim = min((slant + down * r) / (2.0 * h), 3.0);
    reach = vec3(rim, along.y > 0.0 ? min(slant / r, 3.0) : down, rim);
  }
  // Thin objects keep most of their own size: no side grows more than a third of itself.
  world += rotation * (along * min(width * reach, size * 0.35));
  vec3 sight = world - uCameraPosition;
  float seen = length(sight);
  if (seen > 1e-4) world += sight / seen * (4.0 * width);
  vColor = vec4(iColor.rgb * 0.28, 1.0);
  vDistance = distance(world, uCameraPosition);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kOutlineFragment = R"(precision mediump float;
in vec4 vColor;
in float vDistance;
uniform vec3 uFogColor;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
  float fog = 1.0 - exp(-max(vDistance - uFog.x, 0.0) * uFog.y);
  fragColor = vec4(mix(vColor.rgb, uFogColor, fog), 1.0);
}
)";

// One triangle covering the screen; the sky is computed per pixel from the view direction.
// The point on the far plane behind each pixel is linear across the screen, so it is worked out
// per corner and interpolated, not per pixel.
inline constexpr const char* kSkyVertex = R"(uniform mat4 uInverseViewProjection;
out vec4 vFar;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vec2 ndc = p * 2.0 - 1.0;
  vFar = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
  gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

// PICTURE_SKY (0 or 1, see SkyFragmentSource): the named sky picture, or the gradient.
// CLOUD_SEA (0 or 1): the gradient with a sea of cloud below the horizon, for the flight; a
// define, so the run's sky pays nothing for it.
inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec4 vFar;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec2 uScale;
uniform sampler2D uClouds;
uniform sampler2D uPicture;
uniform float uCloudAmount;
uniform vec3 uSea;  // cover 0..1, tile scale
uniform vec3 uSeaColor;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPosition);
  vec3 c;
#if PICTURE_SKY
  {
    vec2 uv = vec2(atan(dir.x, dir.z) / 6.2831853 + 0.5, asin(clamp(dir.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    c = texture(uPicture, uv * uScale).rgb;
    // Clouds drift in the light, daytime part of a picture sky, not among its stars.
    float light = smoothstep(0.35, 0.75, dot(c, vec3(0.3, 0.59, 0.11)));
    if (dir.y > 0.0 && light > 0.0) {
      vec2 cuv = dir.xz / (dir.y + 0.15) * 0.12 * uScale;
      float d = texture(uClouds, cuv).r;
      c = mix(c, vec3(1.0), smoothstep(0.5, 0.8, d) * smoothstep(0.02, 0.3, dir.y) * light * 0.85);
    }
  }
#else
  {
    // Kept cheap, as it fills much of the screen on a software rasteriser: a square root for
    // the curve of the gradient, and clouds only clear of the horizon's haze.
    float h = dir.y;
    c = mix(uHorizon, uZenith, sqrt(clamp(h, 0.0, 1.0)));
    if (h < 0.0) c = mix(uHorizon, uGround, clamp(-h * 4.0, 0.0, 1.0));
#if CLOUD_SEA
    if (h < 0.0) {
      // The deck seen from above: tiles shrink towards the horizon, puffs lit on top with
      // shaded gaps between them, and it melts into the haze at the far edge.
      vec2 uv = dir.xz / (0.04 - h) * uSea.y;
      float d = texture(uClouds, uv).r;
      float puff = clamp((d - 0.42) * 4.0, 0.0, 1.0);
      vec3 sea = uSeaColor * mix(0.8, 1.06, puff);
      sea = mix(uHorizon, sea, clamp(-h * 5.0, 0.0, 1.0));
      c = mix(c, sea, clamp(uSea.x * (0.45 + 0.8 * puff), 0.0, 1.0));
    }
#endif
    if (h > 0.03) {
      vec2 uv = dir.xz / (h + 0.15) * 0.12 * uScale;
      float d = texture(uClouds, uv).r;
      float cloud = clamp((d - 0.48) * 3.3, 0.0, 1.0) * clamp((h - 0.03) * 4.0, 0.0, 1.0);
      c = mix(c, mix(vec3(1.0), uHorizon, 0.25 * d), cloud * 0.9 * uCloudAmount);
    }
  }
#endif
  fragColor = vec4(c, 1.0);
}
)";

// Camera-facing particle quads, one instance each.
inline constexpr const char* kParticleVertex = R"(layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iRotation;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  float c = cos(iRotation), s = sin(iRotation);
  vec2 r = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y) * iPositionSize.w;
  vec3 world = iPositionSize.xyz + uCameraRight * r.x + uCameraUp * r.y;
  vCorner = aCorner * 2.0;
  vColor = iColor;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(precision highp float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  float a = smoothstep(1.0, 0.35, d);
  if (a <= 0.003) discard;
  vec3 core = mix(vColor.rgb, vec3(1.0), smoothstep(0.45, 0.0, d) * 0.5);
  fragColor = vec4(core, vColor.a * a);
}
)";

// Screen UI and text (and world text, through a 3D transform). Per vertex: position, texture
// coordinate, place inside the rectangle (0..1) and its size in pixels, colour, and
// (kind, fill amount, fill method, corner radius). Kinds: 0 colour, 1 picture, 2 glyph,
// 3 rounded panel (a picture drawn as a shape, or one we have no file for), 4 soft shadow of a
// rounded panel, 5 glyph with a dark outline (world text, readable over anything), 6 backdrop
// (a lit-from-above gradient of the colour with darker corners), 7 glyph halo (a soft shadow
// reaching past the glyph's edge).
inline constexpr const char* kUiVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aSize;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aParams;
uniform mat4 uTransform;
out vec2 vUv;
out vec2 vLocal;
out vec2 vSize;
out vec4 vColor;
out vec4 vParams;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vSize = aSize;
  vColor = aColor;
  vParams = aParams;
  gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

// The UI fragment shader comes in variants, one per set of quad kinds a batch draws: each kind's
// code is compiled in only where the batch has that kind (K<n> defined as 1), and a batch of one
// kind (ONE_KIND) tests nothing per pixel. A software rasteriser runs every branch of a shader
// for every pixel, so the full-screen backgrounds and large panels pay only for their own kind.
// kUiFragment follows a "#version 300 es" line and the defines (see UiFragmentSource).
inline constexpr const char* kUiFragment = R"(
precision highp float;
in vec2 vUv;
in vec2 vLocal;
in vec2 vSize;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uPicture;
uniform sampler2D uGlyphs;
out vec4 fragColor;
#ifdef ONE_KIND
#define IS(k) (ONE_KIND == k)
#else
#define IS(k) (kind == k)
#endif
void main() {
  int kind = int(vParams.x + 0.5);
  vec4 c = vColor;
#if K2 || K5 || K7
  // The glyph kinds share one lookup of the distance field.
  float d = texture(uGlyphs, vUv).r;
  float w = max(fwidth(d) * 0.7, 0.004);
#endif
#if K2
  if (IS(2)) c.a *= smoothstep(0.5 - w, 0.5 + w, d);
#endif
#if K5
  if (IS(5)) {
    float inner = smoothstep(0.5 - w, 0.5 + w, d);
    float outer = smoothstep(0.27 - w, 0.27 + w, d);
    c = vec4(mix(c.rgb * 0.18, c.rgb, inner), c.a * outer);
  }
#endif
#if K7
  // The soft dark halo behind light screen text.
  if (IS(7)) c.a *= smoothstep(0.1, 0.48, d);
#endif
#if K6
  if (IS(6)) {
    vec2 d = vLocal - vec2(0.5, 0.62);
    float glow = 1.0 - smoothstep(0.0, 0.75, length(d * vec2(1.0, 0.8)));
    c.rgb = c.rgb * mix(0.75, 1.0, vLocal.y) + (c.rgb + vec3(0.05, 0.06, 0.1)) * glow * 0.55;
  }
#endif
#if K4
  if (IS(4)) {
    vec2 p = (vLocal - 0.5) * vSize;
    float r = vParams.w;
    float soft = vParams.z;
    vec2 q = abs(p) - vSize * 0.5 + r + soft;
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= 1.0 - smoothstep(-soft, soft, dist);
  }
#endif
#if K0 || K1 || K3
  if (IS(0) || IS(1) || IS(3)) {
    float fill = vParams.y;
    int method = int(vParams.z + 0.5);
    if (method == 0 && vLocal.x > fill) discard;
    if (method == 1 && vLocal.y > fill) discard;
    if (method == 2) {
      // Clockwise from twelve o'clock.
      vec2 d = vLocal - 0.5;
      float a = atan(d.x, d.y);
      if (a < 0.0) a += 6.2831853;
      if (a > fill * 6.2831853) discard;
    }
#if K1
    if (IS(1)) c *= texture(uPicture, vUv);
#endif
#if K3
    if (IS(3)) {
      vec2 p = (vLocal - 0.5) * vSize;
      float r = vParams.w;
      vec2 q = abs(p) - vSize * 0.5 + r;
      float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
      float aa = max(fwidth(dist), 0.5);
      c.a *= 1.0 - smoothstep(-aa, aa, dist);
      c.rgb *= mix(0.86, 1.06, vLocal.y) * mix(1.0, 0.82, smoothstep(-4.0, -1.0, dist));
    }
#endif
  }
#endif
#if !defined(ONE_KIND) || ONE_KIND != 6
  // (Backdrops are opaque: without a discard a software rasteriser can skip what they cover.)
  if (c.a <= 0.002) discard;
#endif
  fragColor = c;
}
)";

// UI quad kinds: 0 plain, 1 picture, 2 glyph, 3 rounded shape, 4 soft shadow, 5 outlined world
// glyph, 6 background gradient, 7 text halo.
inline constexpr int kUiKinds = 8;

// The variant of kUiFragment for the kinds in `mask` (bit k: kind k).
inline std::string UiFragmentSource(unsigned mask) {
  std::string defines;
  int count = 0, only = 0;
  for (int k = 0; k < kUiKinds; ++k) {
    const bool has = (mask >> k) & 1u;
    defines += "#define K" + std::to_string(k) + (has ? " 1\n" : " 0\n");
    if (has) {
      ++count;
      only = k;
    }
  }
  if (count == 1) defines += "#define ONE_KIND " + std::to_string(only) + "\n";
  return Source(kUiFragment, defines);
}

// The variant of kMeshFragment with or without the picture and with `shadowTaps` (0, 1 or 4)
// lookups of the shadow map.
inline std::string MeshFragmentSource(bool textured, int shadowTaps) {
  return Source(kMeshFragment, std::string("#define TEXTURED ") + (textured ? "1" : "0") +
                                   "\n#define SHADOW_TAPS " +
                                   (shadowTaps == 0   ? "0"
                                    : shadowTaps == 1 ? "1"
                                                      : "4") +
                                   "\n");
}

// The variant of kSkyFragment for a picture sky or the gradient.
inline std::string SkyFragmentSource(bool picture, bool sea = false) {
  return Source(kSkyFragment, std::string("#define PICTURE_SKY ") + (picture ? "1" : "0") +
                                  "\n#define CLOUD_SEA " + (sea && !picture ? "1" : "0") + "\n");
}

// The instanced mesh programs' vertex shaders.
inline std::string MeshVertexSource() {
  return Source(kMeshVertexBody, MeshInputs(kNormal | kUv | kColor | kEmission | kUvTransform));
}
inline std::string ShadowVertexSource() {
  return Source(kShadowVertexBody, MeshInputs(kEmission));
}
inline std::string OutlineVertexSource() {
  return Source(kOutlineVertexBody, MeshInputs(kColor | kEmission));
}

}  // namespace backend::shaders
