#include "backend/gles/gl_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/gles/assets.h"
#include "backend/gles/font_atlas.h"
#include "backend/gles/gl.h"
#include "backend/gles/mesh_batcher.h"
#include "backend/gles/pictures.h"
#include "backend/gles/primitive_meshes.h"
#include "backend/gles/shaders.h"
#include "backend/gles/shadow_reach.h"
#include "engine/log.h"

namespace backend {

namespace {

using engine::Color;
using engine::Matrix4;
using engine::Vector2;
using engine::Vector3;

struct MeshInstance {
  float model[16];
  float color[4];
  float emission[4];  // alpha: 1 for unlit
  float uvTransform[4];
};

struct ParticleInstance {
  float positionSize[4];
  float color[4];
  float rotation;
};

struct UiVertex {
  float position[3];
  float uv[2];
  float local[2];
  float size[2];
  float color[4];
  float params[4];
};

struct UiBatch {
  GLuint texture;
  uint32_t firstQuad, quads;
  unsigned kinds = 0;    // bit k: the batch draws quads of kind k (its shader variant)
  bool large = false;    // it holds a quad big enough to want a variant of its own kind
  bool blended = false;  // anything but opaque backdrops: drawn with blending
};

// Mesa's llvmpipe and softpipe, its older swrast, and the software rasterisers browsers fall
// back to.
bool IsSoftwareRenderer(const std::string& name) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// UI picture ids drawn as crisp rounded shapes at any size instead of a stretched texture.
bool IsShapePicture(const std::string& id) {
  size_t slash = id.find_last_of('/');
  std::string key = id.substr(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = key.find_last_of('.');
  if (dot != std::string::npos && dot > 0) key.resize(dot);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key == "panel" || key == "button" || key == "bar" || key == "marker" || key == "pointer";
}

Vector3 Rgb(const Color& c) {
  return {c.r, c.g, c.b};
}

void SetColor(float out[4], const Color& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Periodic value noise, so the cloud texture tiles without seams.
std::vector<uint8_t> MakeCloudTexture(int size) {
  auto hash = [](int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float value = 0, amplitude = 0.55f, total = 0;
      for (int octave = 0; octave < 5; ++octave) {
        int cells = 4 << octave;
        float fx = static_cast<float>(x) * static_cast<float>(cells) / static_cast<float>(size);
        float fy = static_cast<float>(y) * static_cast<float>(cells) / static_cast<float>(size);
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
        float a = hash(x0, y0, octave), b = hash(x1, y0, octave);
        float c = hash(x0, y1, octave), d = hash(x1, y1, octave);
        value += amplitude * ((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty);
        total += amplitude;
        amplitude *= 0.5f;
      }
      pixels[static_cast<size_t>(y) * size + x] =
          static_cast<uint8_t>(std::clamp(value / total, 0.0f, 1.0f) * 255.0f);
    }
  return pixels;
}

GLuint MakeTexture(GLenum internalFormat, GLenum format, int w, int h, const void* data,
                   bool repeat, bool mipmaps) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (mipmaps)
    gl::UploadWithMipmaps(w, h, format == GL_RED ? 1 : 4, static_cast<const unsigned char*>(data));
  else
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, format,
                 GL_UNSIGNED_BYTE, data);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

}  // namespace

struct GlRenderer::Impl {
  bool ready = false;
  RenderStats stats;

  struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool closed = true;
  };
  // Each primitive in full detail, then in its coarse form (see BuildPrimitive).
  std::array<MeshGpu, 2 * kPrimitiveCount> meshes{};
  const MeshGpu& Gpu(const MeshBatch& batch) const {
    return meshes[static_cast<size_t>(batch.mesh) + (batch.coarse ? kPrimitiveCount : 0)];
  }
  float pixelsPerUnit = 0;  // screen pixels of one unit at one unit of depth, this frame
  GLuint instanceVbo = 0;
  size_t instanceBytes = 0;

  // Lit meshes, without and with a picture, then the same two reading the shadow map.
  struct MeshProgram {
    GLuint program = 0;
    GLint viewProjection, toLight, lightColor, ambient, cameraPosition, fogColor, fog, texture,
        lightMatrix, shadowMap, shadowTexel;
  };
  std::array<MeshProgram, 4> meshPrograms{};
  static size_t MeshVariant(bool textured, bool shadowed) {
    return (textured ? 1u : 0u) + (shadowed ? 2u : 0u);
  }
  // Where shadows can fall this frame (see ShadowReach), and on the batch being drawn.
  ShadowReach reach;
  BatchReach batchReach;
  GLuint particleProgram = 0, shadowProgram = 0, outlineProgram = 0;
  struct {
    GLint viewProjection;
  } shadowU{};
  struct {
    GLint viewProjection, cameraPosition, extent, width, fogColor, fog;
  } outlineU{};

  // The sun's shadow map: a depth texture over a box in front of the camera.
  static constexpr int kShadowSize = 1024;
  GLuint shadowFbo = 0, shadowDepth = 0;
  Matrix4 lightViewProjection{1.0f};
  // Glow sprites around small glowing meshes (charged cells, pick-ups, flames).
  std::vector<engine::ParticleDraw> halos;
  // The sky: gradient, and picture.
  struct SkyProgram {
    GLuint program = 0;
    GLint inverseViewProjection, cameraPosition, zenith, horizon, ground, scale, clouds, picture;
  };
  std::array<SkyProgram, 2> skyPrograms{};
  struct {
    GLint viewProjection, cameraRight, cameraUp;
  } particleU{};
  // UI shader variants by the kinds a batch draws, built on first use.
  struct UiProgram {
    GLuint program = 0;
    GLint transform = -1, picture = -1, glyphs = -1;
  };
  std::array<UiProgram, 1u << shaders::kUiKinds> uiPrograms{};
  static constexpr unsigned kAllUiKinds = (1u << shaders::kUiKinds) - 1;
  const UiProgram& UseUi(unsigned kinds, const Matrix4& transform);

  GLuint emptyVao = 0, cloudTexture = 0, whiteTexture = 0;
  GLuint particleVao = 0, particleCornerVbo = 0, particleIbo = 0, particleVbo = 0;
  size_t particleBytes = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t uiBytes = 0;
  uint32_t uiIndexQuads = 0;

  FontAtlas font;
  GLuint glyphTexture = 0;
  PictureCache pictures;

  // Offscreen target (multisampled when `samples` > 0, resolved into a plain one for reading).
  // Frames are drawn through it too when multisampling, then copied to the window.
  GLuint msFbo = 0, msColor = 0, msDepth = 0, resolveFbo = 0, resolveColor = 0;
  int targetW = 0, targetH = 0;
  int samples = 0;
  bool software = false;

  // Per-frame scratch, kept between frames so drawing does not allocate once warmed up.
  MeshBatcher batcher;
  std::vector<MeshInstance> instances;
  std::vector<ParticleInstance> particleData;
  std::vector<std::pair<float, uint32_t>> particleOrder;
  std::vector<UiVertex> uiVertices;
  std::vector<UiBatch> uiBatches;
  std::vector<GlyphQuad> glyphs;
  std::vector<uint32_t> indexScratch;
  uint32_t worldTextQuads = 0;

  bool warnedOrder = false, warnedCamera = false;

  // Passes left out for measuring (VOLTLIFT_SKIP_PASSES, a comma list of pass names): what a
  // frame costs without one is what that pass costs.
  unsigned skip = 0;
  enum Pass : unsigned {
    kShadow = 1,
    kOpaque = 2,
    kOutline = 4,
    kSky = 8,
    kTransparent = 16,
    kParticles = 32,
    kWorldText = 64,
    kUi = 128
  };
  bool Skip(Pass pass) const { return (skip & pass) != 0; }

  // Frame state.
  Matrix4 viewProjection{1.0f};
  Vector3 cameraPosition{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
  Matrix4 skyProjection{1.0f}, skyView{1.0f};

  bool Init(const std::string& assetsDir, bool multisample);

  // Warm-up. A software rasteriser compiles a shader for each new pairing of program and
  // pipeline state at its first draw, so the first frame of a 3D scene would pay for all of its
  // passes at once. Frames without a camera (the
  // launch and loading scenes) are cheap: each draws stages of a made-up scene into a few pixels
  // first (the frame's own clear wipes them), for about `budget` (and at least one stage),
  // until every stage has been through. (The atlas holds printable ASCII from the start.)
  struct WarmStage {
    engine::RenderList list;
    unsigned skip = 0;  // the passes the stage leaves out
  };
  std::vector<WarmStage> warmStages;
  size_t warmedStages = 0;
  uint64_t draws = 0;
  bool warm = false;
  void BuildWarmStages();
  void WarmUp(std::chrono::steady_clock::duration budget, GLint framebuffer);
  void Shutdown();
  void Draw(const engine::RenderList& list, int width, int height);
  bool EnsureTarget(int w, int h);
  void ReleaseTarget();

  void DrawSky(const engine::RenderList& list, const Matrix4& projection, const Matrix4& view);
  void DrawMeshes(const engine::RenderList& list, const Vector3& fogColor, GLint framebuffer,
                  int width, int height);
  void BindBatch(const MeshBatch& batch);
  bool ShadowsReady() const { return shadowFbo != 0; }
  void PlaceShadowBox(const Vector3& toLight);
  static bool CastsShadow(const engine::MeshDraw& d);
  void AddUiShadow(const engine::UIQuad& q, Vector2 size, float radius);
  void DrawParticles(const engine::RenderList& list);
  void BuildText(const engine::RenderList& list, int width, int height);
  void AddQuad(const engine::UIQuad& q);
  // A quad, or the part of it between local corners `part0` and `part1` (0..1).
  void PushUiQuad(Vector2 centre, Vector2 size, float rotation, const Color& color, float kind,
                  float fill, float method, float radius, Vector2 part0 = {0, 0},
                  Vector2 part1 = {1, 1});
  // A plain, opaque quad over the whole screen: what is drawn before it is hidden.
  bool IsOpaqueBackdrop(const engine::UIQuad& q) const;
  float uiScale = 1.0f;  // screen pixels per pixel of a 960-pixel-tall phone screen
  Vector2 screenSize{1, 1};
  // Notes the kind of the next quad in the batch; a large quad in a batch of other kinds (or a
  // quad of a new kind after a large one) starts a batch of its own, so big areas are shaded by
  // a variant with only their kind in it. Opaque backdrops (`blended` false) are batched apart
  // and drawn without blending.
  void MarkUiKind(int kind, bool large, bool blended = true);
  void AddScreenText(const engine::TextRun& t);
  void AddWorldText(const engine::TextRun& t);
  void EnsureQuadIndices(uint32_t quads);
  void DrawUiRange(uint32_t firstQuad, uint32_t quads);
  void Count() { ++stats.drawCalls; }
  // Fills one of the buffers refilled each frame (left bound as GL_ARRAY_BUFFER), in fresh
  // storage so the driver never waits for the last frame's draws.
  void Stream(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  }
};

bool GlRenderer::Impl::Init(const std::string& assetsDir, bool multisample) {
  // Multisampling is almost free on a GPU, but a software rasteriser pays for every sample of
  // every pixel, which costs it a third of a frame: there, edges go without it (the outlines,
  // shapes and text are smoothed in their shaders anyway).
  const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  software = IsSoftwareRenderer(rendererName ? rendererName : "");
  if (const char* list = std::getenv("VOLTLIFT_SKIP_PASSES")) {
    const std::string names = std::string(",") + list + ",";
    const std::pair<const char*, Pass> passes[] = {
        {"shadow", kShadow},           {"opaque", kOpaque},
        {"outline", kOutline},         {"sky", kSky},
        {"transparent", kTransparent}, {"particles", kParticles},
        {"worldtext", kWorldText},     {"ui", kUi}};
    for (const auto& [name, pass] : passes)
      if (names.find(std::string(",") + name + ",") != std::string::npos) skip |= pass;
  }
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = software || !multisample ? 0 : std::min(4, std::max(0, static_cast<int>(maxSamples)));
  // Four filtered shadow taps soften the edges on a GPU; a software rasteriser, for which they
  // cost a third of the frame, takes one (which already blends four texels).
  const int shadowTaps = software ? 1 : 4;
  for (int shadowed = 0; shadowed < 2; ++shadowed)
    for (int textured = 0; textured < 2; ++textured)
      meshPrograms[MeshVariant(textured == 1, shadowed == 1)].program = gl::BuildProgram(
          "mesh", shaders::MeshVertexSource().c_str(),
          shaders::MeshFragmentSource(textured == 1, shadowed == 1 ? shadowTaps : 0).c_str());
  for (int picture = 0; picture < 2; ++picture)
    skyPrograms[picture].program =
        gl::BuildProgram("sky", shaders::Source(shaders::kSkyVertex).c_str(),
                         shaders::SkyFragmentSource(picture == 1).c_str());
  particleProgram = gl::BuildProgram("particle", shaders::Source(shaders::kParticleVertex).c_str(),
                                     shaders::Source(shaders::kParticleFragment).c_str());
  // The variant of every kind stands in for any that fails to build.
  GLuint uiProgram = gl::BuildProgram("ui", shaders::Source(shaders::kUiVertex).c_str(),
                                      shaders::UiFragmentSource(kAllUiKinds).c_str());
  shadowProgram = gl::BuildProgram("shadow", shaders::ShadowVertexSource().c_str(),
                                   shaders::Source(shaders::kShadowFragment).c_str());
  outlineProgram = gl::BuildProgram("outline", shaders::OutlineVertexSource().c_str(),
                                    shaders::Source(shaders::kOutlineFragment).c_str());
  const bool meshesBuilt = std::all_of(meshPrograms.begin(), meshPrograms.end(),
                                       [](const MeshProgram& m) { return m.program != 0; });
  if (!meshesBuilt || !skyPrograms[0].program || !skyPrograms[1].program || !particleProgram ||
      !uiProgram || !shadowProgram || !outlineProgram) {
    Shutdown();
    return false;
  }
  auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  for (MeshProgram& m : meshPrograms) {
    const GLuint p = m.program;
    m = {p,
         loc(p, "uViewProjection"),
         loc(p, "uToLight"),
         loc(p, "uLightColor"),
         loc(p, "uAmbient"),
         loc(p, "uCameraPosition"),
         loc(p, "uFogColor"),
         loc(p, "uFog"),
         loc(p, "uTexture"),
         loc(p, "uLightMatrix"),
         loc(p, "uShadowMap"),
         loc(p, "uShadowTexel")};
  }
  shadowU = {loc(shadowProgram, "uViewProjection")};
  outlineU = {loc(outlineProgram, "uViewProjection"), loc(outlineProgram, "uCameraPosition"),
              loc(outlineProgram, "uExtent"),         loc(outlineProgram, "uWidth"),
              loc(outlineProgram, "uFogColor"),       loc(outlineProgram, "uFog")};
  for (SkyProgram& sky : skyPrograms) {
    const GLuint p = sky.program;
    sky = {p,
           loc(p, "uInverseViewProjection"),
           loc(p, "uCameraPosition"),
           loc(p, "uZenith"),
           loc(p, "uHorizon"),
           loc(p, "uGround"),
           loc(p, "uScale"),
           loc(p, "uClouds"),
           loc(p, "uPicture")};
  }
  particleU = {loc(particleProgram, "uViewProjection"), loc(particleProgram, "uCameraRight"),
               loc(particleProgram, "uCameraUp")};
  uiPrograms[kAllUiKinds] = {uiProgram, loc(uiProgram, "uTransform"), loc(uiProgram, "uPicture"),
                             loc(uiProgram, "uGlyphs")};

  // Primitive meshes, each with the instance attributes of the shared instance buffer.
  glGenBuffers(1, &instanceVbo);
  for (int m = 0; m < 2 * kPrimitiveCount; ++m) {
    MeshData data = BuildPrimitive(static_cast<engine::PrimitiveMesh>(m % kPrimitiveCount),
                                   m >= kPrimitiveCount);
    MeshGpu& gpu = meshes[static_cast<size_t>(m)];
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint a = 3; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    gpu.indexCount = static_cast<GLsizei>(data.indices.size());
    gpu.closed = data.closed;
  }

  // Particles: one corner quad, instanced.
  glGenVertexArrays(1, &particleVao);
  glBindVertexArray(particleVao);
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  const uint16_t cornerIndices[] = {0, 1, 2, 0, 2, 3};
  glGenBuffers(1, &particleCornerVbo);
  glBindBuffer(GL_ARRAY_BUFFER, particleCornerVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleIbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(cornerIndices), cornerIndices, GL_STATIC_DRAW);
  glGenBuffers(1, &particleVbo);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
  {
    const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, positionSize)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, rotation)));
    for (GLuint a = 1; a <= 3; ++a) glVertexAttribDivisor(a, 1);
  }

  // UI and text: one dynamic vertex stream with a shared quad index pattern.
  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiVbo);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glGenBuffers(1, &uiIbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  {
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    struct Attr {
      GLint size;
      size_t offset;
    };
    const Attr attrs[] = {{3, offsetof(UiVertex, position)}, {2, offsetof(UiVertex, uv)},
                          {2, offsetof(UiVertex, local)},    {2, offsetof(UiVertex, size)},
                          {4, offsetof(UiVertex, color)},    {4, offsetof(UiVertex, params)}};
    for (GLuint a = 0; a < 6; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, attrs[a].size, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(attrs[a].offset));
    }
  }
  EnsureQuadIndices(256);
  glBindVertexArray(0);

  glGenVertexArrays(1, &emptyVao);
  std::vector<uint8_t> clouds = MakeCloudTexture(256);
  cloudTexture = MakeTexture(GL_R8, GL_RED, 256, 256, clouds.data(), true, true);
  // Blending two mip levels doubles what a software rasteriser fetches per lookup; there the
  // nearest level does (the clouds and pictures are soft enough not to show the step).
  const GLint minFilter = software ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white, false, false);

  // The shadow map; without it the scene is simply drawn unshadowed.
  glGenTextures(1, &shadowDepth);
  glBindTexture(GL_TEXTURE_2D, shadowDepth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    engine::Debug::LogWarning("The shadow map could not be set up; drawing without shadows.");
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowDepth);
    shadowFbo = shadowDepth = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  // Our shipped face: the bold cut reads better on small phone screens.
  std::string bold = assetsDir + "/fonts/DejaVuSans-Bold.ttf";
  font.Load(FileExists(bold) ? bold : assetsDir + "/fonts/DejaVuSans.ttf");
  glyphTexture = MakeTexture(GL_R8, GL_RED, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize,
                             font.pixels(), false, false);
  int first = 0, last = 0;
  font.TakeDirtyRows(first, last);

  pictures.SetRoot(assetsDir);
  pictures.SetMinFilter(static_cast<unsigned>(minFilter));
  ready = gl::CheckErrors("renderer set-up");
  if (!ready) engine::Debug::LogError("The renderer could not set up its GL resources.");
  return ready;
}

void GlRenderer::Impl::Shutdown() {
  for (MeshGpu& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = MeshGpu{};
  }
  GLuint buffers[] = {instanceVbo, particleCornerVbo, particleIbo, particleVbo, uiVbo, uiIbo};
  glDeleteBuffers(6, buffers);
  GLuint arrays[] = {particleVao, uiVao, emptyVao};
  glDeleteVertexArrays(3, arrays);
  GLuint textures[] = {cloudTexture, whiteTexture, glyphTexture, shadowDepth};
  glDeleteTextures(4, textures);
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  shadowFbo = shadowDepth = 0;
  for (const MeshProgram& m : meshPrograms)
    if (m.program) glDeleteProgram(m.program);
  for (GLuint p : {skyPrograms[0].program, skyPrograms[1].program, particleProgram, shadowProgram,
                   outlineProgram})
    if (p) glDeleteProgram(p);
  meshPrograms = {};
  skyPrograms = {};
  for (UiProgram& ui : uiPrograms) {
    if (ui.program) glDeleteProgram(ui.program);
    ui = UiProgram{};
  }
  instanceVbo = particleCornerVbo = particleIbo = particleVbo = uiVbo = uiIbo = 0;
  particleVao = uiVao = emptyVao = cloudTexture = whiteTexture = glyphTexture = 0;
  particleProgram = shadowProgram = outlineProgram = 0;
  instanceBytes = particleBytes = uiBytes = 0;
  uiIndexQuads = 0;
  pictures.Release();
  ReleaseTarget();
  ready = false;
}

void GlRenderer::Impl::EnsureQuadIndices(uint32_t quads) {
  if (quads <= uiIndexQuads) return;
  uint32_t capacity = std::max(quads, uiIndexQuads * 2);
  indexScratch.resize(static_cast<size_t>(capacity) * 6);
  for (uint32_t q = 0; q < capacity; ++q) {
    uint32_t v = q * 4;
    uint32_t* i = &indexScratch[static_cast<size_t>(q) * 6];
    i[0] = v;
    i[1] = v + 1;
    i[2] = v + 2;
    i[3] = v;
    i[4] = v + 2;
    i[5] = v + 3;
  }
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indexScratch.size() * sizeof(uint32_t)), indexScratch.data(),
               GL_STATIC_DRAW);
  uiIndexQuads = capacity;
}

// ------------------------------------------------------------------ frame

void GlRenderer::Impl::Draw(const engine::RenderList& list, int width, int height) {
  stats = {};
  if (!ready) return;
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  width = std::max(1, width);
  height = std::max(1, height);
  glViewport(0, 0, width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  const Color& bg = list.camera.background;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Keep the framebuffer opaque whatever alpha the materials carry.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

  // Text first: laying it out may add glyphs, and the atlas must be uploaded before any draw.
  BuildText(list, width, height);
  int first = 0, last = 0;
  font.TakeDirtyRows(first, last);
  if (last > first) {
    glBindTexture(GL_TEXTURE_2D, glyphTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, FontAtlas::kAtlasSize, last - first, GL_RED,
                    GL_UNSIGNED_BYTE,
                    font.pixels() + static_cast<size_t>(first) * FontAtlas::kAtlasSize);
  }
  if (!uiVertices.empty()) {
    Stream(uiVbo, uiBytes, uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
    EnsureQuadIndices(static_cast<uint32_t>(uiVertices.size() / 4));
  }

  const engine::CameraView& cam = list.camera;
  if (cam.valid) {
    float fov = cam.fieldOfView, nearClip = cam.nearClip, farClip = cam.farClip;
    if (!(fov > 1.0f && fov < 179.0f) || !(nearClip > 0.0f) || !(farClip > nearClip)) {
      if (!warnedCamera) {
        warnedCamera = true;
        engine::Debug::LogWarning(
            "The camera has an unusable field of view or clip range; drawing with defaults.");
      }
      fov = 60.0f;
      nearClip = 0.3f;
      farClip = 1000.0f;
    }
    Matrix4 projection = glm::perspectiveLH_NO(
        glm::radians(fov), static_cast<float>(width) / static_cast<float>(height), nearClip,
        farClip);
    engine::Quaternion rotation = glm::normalize(cam.rotation);
    Matrix4 cameraWorld = glm::translate(Matrix4(1.0f), cam.position) * glm::mat4_cast(rotation);
    Matrix4 view = glm::inverse(cameraWorld);
    viewProjection = projection * view;
    cameraPosition = cam.position;
    cameraRight = rotation * Vector3(1, 0, 0);
    cameraUp = rotation * Vector3(0, 1, 0);
    cameraForward = rotation * Vector3(0, 0, 1);
    pixelsPerUnit = static_cast<float>(height) / (2.0f * std::tan(glm::radians(fov) * 0.5f));

    // The sky is always drawn (a gradient of the camera's background when there is no
    // picture), and the fog fades into its horizon.
    skyProjection = projection;
    skyView = view;
    Vector3 fogColor = glm::mix(Rgb(bg), Vector3(1.0f), 0.45f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    DrawMeshes(list, fogColor, framebuffer, width, height);
    DrawParticles(list);
    if (worldTextQuads > 0 && !Skip(kWorldText)) {
      UseUi(1u << 5, viewProjection);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      DrawUiRange(0, worldTextQuads);
      glDepthMask(GL_TRUE);
    }
    gl::CheckErrors("the 3D passes");
  }

  // Screen space: pixels, origin bottom-left.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (!uiBatches.empty() && !Skip(kUi)) {
    Matrix4 ortho =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    for (const UiBatch& b : uiBatches) {
      if (b.blended)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      UseUi(b.kinds, ortho);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture);
      DrawUiRange(b.firstQuad, b.quads);
      ++stats.uiBatches;
    }
  }
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::CheckErrors("the UI pass");
}

const GlRenderer::Impl::UiProgram& GlRenderer::Impl::UseUi(unsigned kinds,
                                                           const Matrix4& transform) {
  // A batch of one or two kinds (text and its halo, most often) gets its own variant; the rest
  // share the variant of every kind, so a session builds (and a software driver compiles) 37
  // programs at most, and in practice a handful.
  kinds &= kAllUiKinds;
  if (kinds == 0 || std::popcount(kinds) > 2) kinds = kAllUiKinds;
  UiProgram& ui = uiPrograms[kinds];
  if (!ui.program) {
    ui.program = gl::BuildProgram("ui", shaders::Source(shaders::kUiVertex).c_str(),
                                  shaders::UiFragmentSource(kinds).c_str());
    if (ui.program) {
      ui.transform = glGetUniformLocation(ui.program, "uTransform");
      ui.picture = glGetUniformLocation(ui.program, "uPicture");
      ui.glyphs = glGetUniformLocation(ui.program, "uGlyphs");
    }
  }
  const UiProgram& use = ui.program ? ui : uiPrograms[kAllUiKinds];
  glUseProgram(use.program);
  glUniformMatrix4fv(use.transform, 1, GL_FALSE, glm::value_ptr(transform));
  glUniform1i(use.picture, 0);
  glUniform1i(use.glyphs, 1);
  return use;
}

void GlRenderer::Impl::DrawUiRange(uint32_t firstQuad, uint32_t quads) {
  if (quads == 0) return;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, glyphTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(firstQuad) * 6 * sizeof(uint32_t)));
  Count();
}

void GlRenderer::Impl::DrawSky(const engine::RenderList& list, const Matrix4& projection,
                               const Matrix4& view) {
  if (Skip(kSky)) return;
  static const PictureCache::Picture kNone;
  const PictureCache::Picture& picture =
      list.skyTexture.empty() ? kNone : pictures.Get(list.skyTexture);
  // The translation-free view keeps the sky at infinity.
  Matrix4 inverse = glm::inverse(projection * Matrix4(glm::mat3(view)));
  Vector3 bg = Rgb(list.camera.background);
  Vector3 zenith = bg * Vector3(0.78f, 0.88f, 1.0f);
  Vector3 horizon = glm::mix(bg, Vector3(1.0f), 0.45f);
  Vector3 ground = glm::mix(bg, Vector3(1.0f), 0.25f) * 0.92f;
  Vector2 scale = list.skyTextureScale;
  if (!(std::abs(scale.x) > 1e-4f) || !(std::abs(scale.y) > 1e-4f)) scale = {1, 1};
  const SkyProgram& sky = skyPrograms[picture.texture ? 1 : 0];
  glUseProgram(sky.program);
  glUniformMatrix4fv(sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3f(sky.cameraPosition, 0, 0, 0);
  glUniform3fv(sky.zenith, 1, glm::value_ptr(zenith));
  glUniform3fv(sky.horizon, 1, glm::value_ptr(horizon));
  glUniform3fv(sky.ground, 1, glm::value_ptr(ground));
  glUniform2f(sky.scale, scale.x, scale.y);
  glUniform1i(sky.clouds, 0);
  glUniform1i(sky.picture, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, picture.texture ? picture.texture : whiteTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, cloudTexture);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  Count();
  glDepthMask(GL_TRUE);
}

void GlRenderer::Impl::BindBatch(const MeshBatch& batch) {
  glBindVertexArray(Gpu(batch).vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
  size_t base = static_cast<size_t>(batch.first) * sizeof(MeshInstance);
  for (GLuint a = 0; a < 4; ++a)
    glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + a * 16));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(MeshInstance, color)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(MeshInstance, emission)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(MeshInstance, uvTransform)));
}

// What the shadow pass draws (its vertex shader drops the rest): lit meshes no bigger than 40
// units along any axis of their matrix.
bool GlRenderer::Impl::CastsShadow(const engine::MeshDraw& d) {
  const float size = std::max({glm::length(Vector3(d.world[0])), glm::length(Vector3(d.world[1])),
                               glm::length(Vector3(d.world[2]))});
  return !d.look().unlit && size <= 40.0f;
}

// The shadowed box: 48 units square around where the camera looks at the ground (or a point
// ahead of it when it looks at the sky), which holds the chain, the pieces just ahead and the
// rocket in flight. Its centre snaps to whole shadow
// texels, so shadow edges do not crawl as the camera moves.
void GlRenderer::Impl::PlaceShadowBox(const Vector3& toLight) {
  constexpr float kHalf = 24.0f, kDepth = 80.0f;
  Vector3 focus = cameraPosition + cameraForward * 16.0f;
  if (cameraForward.y < -0.05f) {
    float reach = cameraPosition.y / -cameraForward.y;
    if (reach > 0.0f && reach < 120.0f) focus = cameraPosition + cameraForward * reach;
  }
  Vector3 z = -toLight;
  Vector3 up = std::abs(z.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  Vector3 x = glm::normalize(glm::cross(up, z));
  Vector3 y = glm::cross(z, x);
  const float texel = 2.0f * kHalf / static_cast<float>(kShadowSize);
  Vector3 local(glm::dot(focus, x), glm::dot(focus, y), glm::dot(focus, z));
  local.x = std::floor(local.x / texel) * texel;
  local.y = std::floor(local.y / texel) * texel;
  Matrix4 view(1.0f);
  for (int c = 0; c < 3; ++c) {
    view[c][0] = x[c];
    view[c][1] = y[c];
    view[c][2] = z[c];
  }
  view[3] = engine::Vector4(-local.x, -local.y, -local.z, 1.0f);
  // Light space to 0..1 texture space: x, y over the box, depth over +-kDepth.
  Matrix4 toTexture(1.0f);
  toTexture[0][0] = 0.5f / kHalf;
  toTexture[1][1] = 0.5f / kHalf;
  toTexture[2][2] = 0.5f / kDepth;
  toTexture[3] = engine::Vector4(0.5f, 0.5f, 0.5f, 1.0f);
  lightViewProjection = toTexture * view;
}

void GlRenderer::Impl::DrawMeshes(const engine::RenderList& list, const Vector3& fogColor,
                                  GLint framebuffer, int width, int height) {
  batcher.Build(
      list.meshes, cameraPosition, cameraForward,
      [this](const std::string& id) { return static_cast<unsigned>(pictures.Get(id).texture); },
      pixelsPerUnit);
  stats.meshes = static_cast<int>(batcher.order().size());
  halos.clear();
  if (stats.meshes == 0) {
    DrawSky(list, skyProjection, skyView);
    return;
  }
  instances.clear();
  for (uint32_t index : batcher.order()) {
    const engine::MeshDraw& d = list.meshes[index];
    const engine::Material& material = d.look();
    MeshInstance inst;
    std::memcpy(inst.model, glm::value_ptr(d.world), sizeof(inst.model));
    SetColor(inst.color, material.color);
    const Color& e = material.emission;
    inst.emission[0] = e.r * e.a;
    inst.emission[1] = e.g * e.a;
    inst.emission[2] = e.b * e.a;
    inst.emission[3] = material.unlit ? 1.0f : 0.0f;
    inst.uvTransform[0] = material.textureScale.x;
    inst.uvTransform[1] = material.textureScale.y;
    inst.uvTransform[2] = material.textureOffset.x;
    inst.uvTransform[3] = material.textureOffset.y;
    instances.push_back(inst);
    // Small glowing things get a soft halo, so charge reads at a glance.
    if (material.unlit && !material.transparent && e.a > 0.0f && e.r + e.g + e.b > 0.3f) {
      float size = std::max({glm::length(Vector3(d.world[0])), glm::length(Vector3(d.world[1])),
                             glm::length(Vector3(d.world[2]))});
      if (size < 2.5f) {
        engine::ParticleDraw halo;
        halo.position = Vector3(d.world[3]);
        halo.size = size * 2.2f + 0.35f;
        halo.color = Color{e.r, e.g, e.b, 0.3f};
        halos.push_back(halo);
      }
    }
  }
  const std::vector<MeshBatch>& batches = batcher.batches();
  const size_t opaqueBatches = batcher.opaqueBatchCount();

  Stream(instanceVbo, instanceBytes, instances.data(), instances.size() * sizeof(MeshInstance));

  const engine::DirectionalLight& light = list.light;
  Vector3 toLight = -light.direction;
  toLight = glm::dot(toLight, toLight) > 1e-12f ? glm::normalize(toLight) : Vector3(0, 1, 0);
  Vector3 lightColor = Rgb(light.color) * std::max(0.0f, light.intensity);
  const float farClip = list.camera.farClip > 0 ? list.camera.farClip : 1000.0f;
  const float fogStart = std::min(60.0f, farClip * 0.5f), fogEnd = std::min(260.0f, farClip);

  // Shadow pass: opaque batches from the sun, depth only. A sun below the horizon casts none.
  const bool shadows = ShadowsReady() && toLight.y > 0.05f && opaqueBatches > 0 && !Skip(kShadow);
  if (shadows) {
    PlaceShadowBox(toLight);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Both faces: thin boards and open sheets cast too, and no face is lost to winding.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowProgram);
    // Depth in the map runs 0..1 like the lookup; clip space wants -1..1.
    Matrix4 toClip(1.0f);
    toClip[0][0] = toClip[1][1] = toClip[2][2] = 2.0f;
    toClip[3] = engine::Vector4(-1, -1, -1, 1);
    Matrix4 shadowClip = toClip * lightViewProjection;
    glUniformMatrix4fv(shadowU.viewProjection, 1, GL_FALSE, glm::value_ptr(shadowClip));
    for (size_t b = 0; b < opaqueBatches; ++b) {
      BindBatch(batches[b]);
      glDrawElementsInstanced(GL_TRIANGLES, Gpu(batches[b]).indexCount, GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(batches[b].count));
      Count();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glViewport(0, 0, width, height);

    // The casters' footprint, widened by the filter's reach, the lookup's step off the
    // surface and a little more.
    reach.Begin(lightViewProjection, viewProjection, width, height);
    for (size_t b = 0; b < opaqueBatches; ++b)
      for (uint32_t i = batches[b].first; i < batches[b].first + batches[b].count; ++i) {
        const engine::MeshDraw& d = list.meshes[batcher.order()[i]];
        if (CastsShadow(d)) reach.AddCaster(d.mesh, d.world);
      }
    reach.Seal(4.0f / static_cast<float>(kShadowSize));
  }

  // Density that leaves a fifth of the colour at the fog distance.
  const float fogDensity = 1.6f / std::max(1e-3f, fogEnd - fogStart);
  for (const MeshProgram& m : meshPrograms) {
    glUseProgram(m.program);
    glUniformMatrix4fv(m.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(m.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(m.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3f(m.ambient, light.ambient.r, light.ambient.g, light.ambient.b);
    glUniform3fv(m.cameraPosition, 1, glm::value_ptr(cameraPosition));
    glUniform3fv(m.fogColor, 1, glm::value_ptr(fogColor));
    glUniform3f(m.fog, fogStart, fogDensity, 0.0f);
    glUniformMatrix4fv(m.lightMatrix, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform1f(m.shadowTexel, 0.75f / static_cast<float>(kShadowSize));
    glUniform1i(m.texture, 0);
    glUniform1i(m.shadowMap, 2);
  }
  GLuint usedMesh = meshPrograms.back().program;
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowDepth : 0);
  glActiveTexture(GL_TEXTURE0);

  auto drawBatch = [&](const MeshBatch& batch) {
    const MeshGpu& gpu = Gpu(batch);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(batch.count));
    Count();
  };
  // A batch is drawn reading the shadow map only over the pixels a shadow can reach; the rest
  // of it, when that saves enough to pay for drawing it again, without.
  const long worthSplitting = static_cast<long>(width) * height / 50;
  auto drawLit = [&](const MeshBatch& batch) {
    BindBatch(batch);
    const MeshGpu& gpu = Gpu(batch);
    GLuint texture = batch.texture;
    auto use = [&](bool shadowed) {
      const GLuint program = meshPrograms[MeshVariant(texture != 0, shadowed)].program;
      if (program != usedMesh) glUseProgram(usedMesh = program);
    };
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    // Meshes are wound clockwise on screen; a mirroring matrix turns that around.
    glFrontFace(batch.mirrored ? GL_CCW : GL_CW);
    if (gpu.closed)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    batchReach.Clear();
    if (shadows) {
      for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
        const engine::MeshDraw& d = list.meshes[batcher.order()[i]];
        reach.Measure(d.mesh, d.world, !d.look().unlit, batchReach);
      }
      // Every piece runs all of the batch's vertices again: a big batch gets one band.
      const long vertices = static_cast<long>(gpu.indexCount) * batch.count;
      batchReach.Finish(vertices > 30000 ? 1 : BatchReach::kMaxBands, 24);
    }
    const PixelRect& whole = batchReach.whole();
    if (batchReach.bandCount() == 0 || whole.Area() - batchReach.ShadedArea() < worthSplitting) {
      use(batchReach.bandCount() > 0);
      drawBatch(batch);
    } else {
      glEnable(GL_SCISSOR_TEST);
      use(true);
      for (int b = 0; b < batchReach.bandCount(); ++b) {
        const PixelRect& r = batchReach.band(b);
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        drawBatch(batch);
      }
      use(false);
      std::array<PixelRect, BatchReach::kMaxRest> rest;
      const int pieces = batchReach.Rest(rest);
      for (int p = 0; p < pieces; ++p) {
        const PixelRect& r = rest[static_cast<size_t>(p)];
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        drawBatch(batch);
      }
      glDisable(GL_SCISSOR_TEST);
    }
    ++stats.meshBatches;
  };
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (!Skip(kOpaque))
    for (size_t b = 0; b < opaqueBatches; ++b) drawLit(batches[b]);

  // Outlines, before anything see-through is blended over them.
  if (opaqueBatches > 0 && !Skip(kOutline)) {
    glUseProgram(outlineProgram);
    glUniformMatrix4fv(outlineU.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(outlineU.cameraPosition, 1, glm::value_ptr(cameraPosition));
    glUniform1f(outlineU.width, 0.0026f);
    glUniform3fv(outlineU.fogColor, 1, glm::value_ptr(fogColor));
    glUniform3f(outlineU.fog, fogStart, fogDensity, 0.0f);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    for (size_t b = 0; b < opaqueBatches; ++b) {
      const MeshBatch& batch = batches[b];
      if (!Gpu(batch).closed) continue;
      glUniform3fv(outlineU.extent, 1, glm::value_ptr(engine::PrimitiveHalfSize(batch.mesh)));
      glFrontFace(batch.mirrored ? GL_CCW : GL_CW);
      BindBatch(batch);
      drawBatch(batch);
    }
    glCullFace(GL_BACK);
  }

  // The sky after the opaque meshes, at the far plane: only the pixels they left are shaded.
  DrawSky(list, skyProjection, skyView);
  usedMesh = 0;  // the sky and the outlines took over
  glActiveTexture(GL_TEXTURE0);

  if (batches.size() > opaqueBatches && !Skip(kTransparent)) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (size_t b = opaqueBatches; b < batches.size(); ++b) drawLit(batches[b]);
  }
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

void GlRenderer::Impl::DrawParticles(const engine::RenderList& list) {
  if ((list.particles.empty() && halos.empty()) || Skip(kParticles)) return;
  const size_t listed = list.particles.size();
  auto particle = [&](size_t i) -> const engine::ParticleDraw& {
    return i < listed ? list.particles[i] : halos[i - listed];
  };
  particleOrder.clear();
  for (size_t i = 0; i < listed + halos.size(); ++i) {
    const engine::ParticleDraw& p = particle(i);
    if (p.color.a <= 0.0f || !(p.size > 0.0f)) continue;
    particleOrder.push_back(
        {glm::dot(p.position - cameraPosition, cameraForward), static_cast<uint32_t>(i)});
  }
  if (particleOrder.empty()) return;
  std::sort(particleOrder.begin(), particleOrder.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  particleData.clear();
  for (const auto& [depth, index] : particleOrder) {
    const engine::ParticleDraw& p = particle(index);
    ParticleInstance inst;
    inst.positionSize[0] = p.position.x;
    inst.positionSize[1] = p.position.y;
    inst.positionSize[2] = p.position.z;
    inst.positionSize[3] = p.size;
    SetColor(inst.color, p.color);
    inst.rotation = glm::radians(p.rotation);
    particleData.push_back(inst);
  }
  stats.particles = static_cast<int>(particleData.size());
  Stream(particleVbo, particleBytes, particleData.data(),
         particleData.size() * sizeof(ParticleInstance));
  glUseProgram(particleProgram);
  glUniformMatrix4fv(particleU.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(particleU.cameraRight, 1, glm::value_ptr(cameraRight));
  glUniform3fv(particleU.cameraUp, 1, glm::value_ptr(cameraUp));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(particleVao);
  glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(particleData.size()));
  Count();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// ------------------------------------------------------------------ UI and text vertices

void GlRenderer::Impl::BuildText(const engine::RenderList& list, int width, int height) {
  screenSize = {static_cast<float>(width), static_cast<float>(height)};
  uiScale = static_cast<float>(std::min(width * 16 / 9, height)) / 960.0f;
  uiVertices.clear();
  uiBatches.clear();
  worldTextQuads = 0;
  if (list.camera.valid)
    for (const engine::TextRun& t : list.worldTexts) AddWorldText(t);
  worldTextQuads = static_cast<uint32_t>(uiVertices.size() / 4);
  uiBatches.push_back({0, worldTextQuads, 0});
  const int quadCount = static_cast<int>(list.quads.size());
  const int textCount = static_cast<int>(list.screenTexts.size());
  // Whatever an opaque full-screen background covers is never seen: start the UI there.
  size_t start = 0;
  bool covered = false;  // an opaque backdrop hides the screen's own background too
  for (size_t i = list.uiOrder.size(); i-- > 0;) {
    const int entry = list.uiOrder[i];
    if (entry >= 0 && entry < quadCount &&
        IsOpaqueBackdrop(list.quads[static_cast<size_t>(entry)])) {
      start = i;
      covered = true;
      break;
    }
  }
  if (!list.camera.valid && !covered) {
    // Scenes without a camera (launch, loading) stand on a soft gradient of the background
    // colour rather than a flat fill.
    PushUiQuad(screenSize * 0.5f, screenSize, 0.0f, list.camera.background, 6.0f, 1.0f, 0.0f, 0.0f);
  }
  for (size_t i = start; i < list.uiOrder.size(); ++i) {
    const int entry = list.uiOrder[i];
    if (entry >= 0 && entry < quadCount) {
      const engine::UIQuad& q = list.quads[static_cast<size_t>(entry)];
      if (!q.picture.empty() && !IsShapePicture(q.picture)) {
        GLuint texture = pictures.Get(q.picture).texture;
        UiBatch& b = uiBatches.back();
        if (texture && b.texture && b.texture != texture)
          uiBatches.push_back({texture, static_cast<uint32_t>(uiVertices.size() / 4), 0});
        else if (texture)
          b.texture = texture;
      }
      AddQuad(q);
    } else if (entry < 0 && -(entry + 1) < textCount) {
      AddScreenText(list.screenTexts[static_cast<size_t>(-(entry + 1))]);
    } else if (!warnedOrder) {
      warnedOrder = true;
      engine::Debug::LogWarning(
          "The UI draw order names an item that is not in the list; skipping it.");
    }
    uiBatches.back().quads =
        static_cast<uint32_t>(uiVertices.size() / 4) - uiBatches.back().firstQuad;
  }
  if (uiBatches.back().quads == 0) uiBatches.pop_back();
}

bool GlRenderer::Impl::IsOpaqueBackdrop(const engine::UIQuad& q) const {
  return q.picture.empty() && q.color.a >= 0.99f && q.rotation == 0.0f && q.fillAmount >= 1.0f &&
         q.min.x <= 0.5f && q.min.y <= 0.5f && q.max.x >= screenSize.x - 0.5f &&
         q.max.y >= screenSize.y - 0.5f;
}

void GlRenderer::Impl::PushUiQuad(Vector2 centre, Vector2 size, float rotation, const Color& color,
                                  float kind, float fill, float method, float radius, Vector2 part0,
                                  Vector2 part1) {
  // Big quads get a shader variant of their own kind: a fiftieth of the screen is a button.
  const Vector2 partSize = (part1 - part0) * size;
  MarkUiKind(static_cast<int>(kind), partSize.x * partSize.y >= screenSize.x * screenSize.y * 0.02f,
             kind != 6.0f || color.a < 0.99f);
  float angle = glm::radians(rotation);
  float c = std::cos(angle), s = std::sin(angle);
  static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& corner : kCorners) {
    const Vector2 local = part0 + Vector2(corner[0], corner[1]) * (part1 - part0);
    Vector2 offset = (local - 0.5f) * size;
    UiVertex v;
    v.position[0] = centre.x + c * offset.x - s * offset.y;
    v.position[1] = centre.y + s * offset.x + c * offset.y;
    v.position[2] = 0;
    v.uv[0] = v.local[0] = local.x;
    v.uv[1] = v.local[1] = local.y;
    v.size[0] = size.x;
    v.size[1] = size.y;
    SetColor(v.color, color);
    v.params[0] = kind;
    v.params[1] = fill;
    v.params[2] = method;
    v.params[3] = radius;
    uiVertices.push_back(v);
  }
}

void GlRenderer::Impl::AddQuad(const engine::UIQuad& q) {
  Vector2 size = q.max - q.min;
  float fill = std::clamp(q.fillAmount, 0.0f, 1.0f);
  if (!(size.x > 0.0f) || !(size.y > 0.0f) || q.color.a <= 0.0f || !(fill > 0.0f)) return;
  const float shortSide = std::min(size.x, size.y);
  // Backgrounds that reach a screen edge (full-screen covers, the banner strip) stay square.
  const float edge = 1.5f;
  const bool inset = q.min.x > edge && q.min.y > edge && q.max.x < screenSize.x - edge &&
                     q.max.y < screenSize.y - edge;
  float kind = 0.0f, radius = 0.0f;
  bool shadow = false;
  if (!q.picture.empty() && IsShapePicture(q.picture)) {
    kind = 3.0f;
    radius = std::min(shortSide * 0.5f, 24.0f * uiScale);
    shadow = shortSide >= 36.0f * uiScale;
  } else if (!q.picture.empty()) {
    if (pictures.Get(q.picture).texture) {
      kind = 1.0f;
    } else {
      kind = 3.0f;
      radius = shortSide * 0.22f;
    }
  } else if (IsOpaqueBackdrop(q)) {
    // An opaque full-screen background (launch, loading): the same soft gradient as a scene
    // without a camera, instead of a flat fill.
    kind = 6.0f;
  } else if (inset) {
    // Plain panels get softly rounded corners too; small bits keep their shape.
    kind = 3.0f;
    radius = std::min(shortSide * 0.5f, 12.0f * uiScale);
    shadow = shortSide >= 60.0f * uiScale && q.color.a >= 0.5f;
  }
  Vector2 centre = (q.min + q.max) * 0.5f;
  if (shadow && fill >= 1.0f) {
    // A soft drop shadow lifts the panel off the scene behind it.
    const float soft = 9.0f * uiScale;
    const Vector2 drop = {0.0f, -5.0f * uiScale};
    const Vector2 shadowCentre = centre + drop, shadowSize = size + Vector2(soft * 2.0f);
    const Color shade{0, 0, 0, 0.3f * q.color.a};
    const float shadowRadius = radius + soft * 0.5f;
    // Under an opaque, upright panel only a frame of the shadow shows: the middle, where the
    // panel covers it, is left out (on a software rasteriser a big panel's shadow costs as much
    // as the panel).
    const Vector2 hole0 = q.min + Vector2(radius + 2.0f), hole1 = q.max - Vector2(radius + 2.0f);
    if (q.color.a >= 0.99f && q.rotation == 0.0f && hole1.x > hole0.x && hole1.y > hole0.y) {
      const Vector2 origin = shadowCentre - shadowSize * 0.5f;
      const Vector2 h0 = (hole0 - origin) / shadowSize, h1 = (hole1 - origin) / shadowSize;
      const Vector2 parts[4][2] = {{{0, 0}, {1, h0.y}},         // below the hole
                                   {{0, h1.y}, {1, 1}},         // above it
                                   {{0, h0.y}, {h0.x, h1.y}},   // left of it
                                   {{h1.x, h0.y}, {1, h1.y}}};  // right of it
      for (const auto& part : parts)
        PushUiQuad(shadowCentre, shadowSize, 0.0f, shade, 4.0f, 1.0f, soft, shadowRadius, part[0],
                   part[1]);
    } else {
      PushUiQuad(shadowCentre, shadowSize, q.rotation, shade, 4.0f, 1.0f, soft, shadowRadius);
    }
  }
  PushUiQuad(centre, size, q.rotation, q.color, kind, fill,
             static_cast<float>(std::min<uint8_t>(q.fillMethod, 2)), radius);
}

void GlRenderer::Impl::MarkUiKind(int kind, bool large, bool blended) {
  const unsigned bit = 1u << kind;
  UiBatch* b = &uiBatches.back();
  const auto first = static_cast<uint32_t>(uiVertices.size() / 4);
  // A large quad goes in a batch of its kind only; after one, another kind starts a new batch;
  // and blending is switched per batch.
  const bool split =
      (large && b->kinds != bit) || (b->large && !(b->kinds & bit)) || blended != b->blended;
  if (first > b->firstQuad && split) {
    b->quads = first - b->firstQuad;
    uiBatches.push_back({b->texture, first, 0});
    b = &uiBatches.back();
  }
  b->kinds |= bit;
  b->large = b->large || large;
  b->blended = blended;
}

namespace {
void PushGlyph(std::vector<UiVertex>& out, const GlyphQuad& g, const Color& color,
               const Matrix4* world, Vector2 offset, float kind = 2.0f) {
  const float xs[4] = {g.x0, g.x1, g.x1, g.x0};
  const float ys[4] = {g.y0, g.y0, g.y1, g.y1};
  const float us[4] = {g.u0, g.u1, g.u1, g.u0};
  const float vs[4] = {g.v0, g.v0, g.v1, g.v1};
  for (int k = 0; k < 4; ++k) {
    UiVertex v{};
    engine::Vector4 p(xs[k] + offset.x, ys[k] + offset.y, 0.0f, 1.0f);
    if (world) p = *world * p;
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    v.uv[0] = us[k];
    v.uv[1] = vs[k];
    SetColor(v.color, color);
    v.params[0] = kind;
    v.params[1] = 1.0f;
    out.push_back(v);
  }
}
}  // namespace

void GlRenderer::Impl::AddScreenText(const engine::TextRun& t) {
  if (t.text.empty() || t.color.a <= 0.0f || !font.loaded()) return;
  float boxWidth = std::max(0.0f, t.max.x - t.min.x);
  glyphs.clear();
  TextBlock block = font.Layout(t.text, t.fontSize, boxWidth, boxWidth, t.align, glyphs);
  float x = t.min.x;
  if (boxWidth <= 0.0f)  // a point: align around it
    x -= t.align == engine::TextAlign::Center  ? block.width * 0.5f
         : t.align == engine::TextAlign::Right ? block.width
                                               : 0.0f;
  float top = (t.min.y + std::max(t.min.y, t.max.y)) * 0.5f + block.height * 0.5f;
  // Light text gets a soft dark halo, a little below it, so it reads over the bright sky and
  // track as well as on the dark panels.
  const float luma = 0.3f * t.color.r + 0.59f * t.color.g + 0.11f * t.color.b;
  if (luma > 0.5f && t.fontSize >= 14.0f * uiScale) {
    MarkUiKind(7, false);
    const float drop = std::max(1.0f, t.fontSize * 0.05f);
    const Color shade{0.03f, 0.04f, 0.12f, t.color.a * 0.55f};
    for (const GlyphQuad& g : glyphs)
      PushGlyph(uiVertices, g, shade, nullptr, {x + drop * 0.3f, top - drop}, 7.0f);
  }
  MarkUiKind(2, false);
  for (const GlyphQuad& g : glyphs) PushGlyph(uiVertices, g, t.color, nullptr, {x, top});
}

void GlRenderer::Impl::AddWorldText(const engine::TextRun& t) {
  if (t.text.empty() || t.color.a <= 0.0f || !font.loaded()) return;
  glyphs.clear();
  TextBlock block = font.Layout(t.text, t.fontSize, 0.0f, 0.0f, t.align, glyphs);
  for (const GlyphQuad& g : glyphs)
    PushGlyph(uiVertices, g, t.color, &t.world, {-block.width * 0.5f, block.height * 0.5f}, 5.0f);
}

// ------------------------------------------------------------------ warm-up

void GlRenderer::Impl::BuildWarmStages() {
  using engine::Material;
  using engine::MeshDraw;
  constexpr unsigned kAll =
      kShadow | kOpaque | kOutline | kSky | kTransparent | kParticles | kWorldText | kUi;
  auto material = [](Material m) { return std::make_shared<const Material>(std::move(m)); };
  Material textured;
  textured.texture = "checker";  // the tracks' and grounds' picture
  Material see;
  see.color = Color{1, 1, 1, 0.5f};
  see.transparent = true;
  Material seeTextured = see;
  seeTextured.texture = textured.texture;
  auto cube = [](std::shared_ptr<const Material> m) {
    MeshDraw d;
    d.material = std::move(m);
    return d;
  };
  engine::RenderList scene;
  scene.camera.valid = true;
  scene.camera.position = {0, 0, -5};
  auto stage = [&](std::vector<MeshDraw> meshes, unsigned passes) {
    WarmStage s;
    s.list = scene;
    s.list.meshes = std::move(meshes);
    // Anything drawn with the sun up also casts into the shadow map and reads it back.
    s.skip = kAll & ~(passes | kShadow);
    warmStages.push_back(std::move(s));
    return &warmStages.back().list;
  };
  const auto plain = material({}), checker = material(textured);
  stage({cube(plain)}, 0);
  stage({cube(plain)}, kOpaque);
  stage({cube(checker)}, kOpaque);
  // And each without the shadow lookup, as where no shadow can fall (here: a sun gone down).
  const Vector3 sunDown{0, 1, 0};
  stage({cube(plain)}, kOpaque)->light.direction = sunDown;
  stage({cube(checker)}, kOpaque)->light.direction = sunDown;
  stage({cube(plain)}, kOutline);
  stage({cube(plain)}, kSky);
  stage({cube(plain)}, kSky)->skyTexture = "sky_stars";
  stage({cube(plain), cube(material(see)), cube(material(seeTextured))}, kTransparent);
  stage({cube(plain), cube(material(see)), cube(material(seeTextured))}, kTransparent)
      ->light.direction = sunDown;
  stage({cube(plain)}, kParticles)->particles.push_back({{0, 0, 0}, 0.5f, Color::White(), 0});
  engine::TextRun worldText;
  worldText.text = "0";
  worldText.inWorld = true;
  stage({cube(plain)}, kWorldText)->worldTexts.push_back(worldText);
  // The screen UI's variants, one stage each: the backdrop, plain, picture and shape quads
  // (big enough for a variant of their own, the shape with its shadow), light text with its
  // halo, dark text, and small bits of everything together.
  auto ui = [&](std::vector<engine::UIQuad> quads, std::vector<engine::TextRun> texts) {
    WarmStage s;
    s.list.quads = std::move(quads);
    s.list.screenTexts = std::move(texts);
    for (size_t i = 0; i < s.list.quads.size(); ++i) s.list.uiOrder.push_back(static_cast<int>(i));
    for (size_t i = 0; i < s.list.screenTexts.size(); ++i)
      s.list.uiOrder.push_back(-static_cast<int>(i) - 1);
    warmStages.push_back(std::move(s));
  };
  auto quad = [](Vector2 min, Vector2 max, std::string picture = {}) {
    engine::UIQuad q;
    q.min = min;
    q.max = max;
    q.picture = std::move(picture);
    return q;
  };
  auto text = [](Color color) {
    engine::TextRun t;
    t.text = "0";
    t.color = color;
    t.fontSize = 4;
    t.max = {8, 8};
    return t;
  };
  ui({quad({0, 0}, {8, 8})}, {});
  ui({quad({0, 0}, {4, 4})}, {});
  ui({quad({2, 2}, {6, 6}, "coin")}, {});
  ui({quad({2, 2}, {6, 6}, "panel")}, {});
  ui({}, {text(Color::White())});
  ui({}, {text(Color{0, 0, 0, 1})});
  ui({quad({0, 0}, {1, 1}), quad({2, 2}, {3, 3}, "coin"), quad({4, 4}, {5, 5}, "panel")},
     {text(Color::White())});
}

void GlRenderer::Impl::WarmUp(std::chrono::steady_clock::duration budget, GLint framebuffer) {
  if (warm) return;
  const auto start = std::chrono::steady_clock::now();
  auto left = [&] { return std::chrono::steady_clock::now() - start < budget; };
  if (warmStages.empty()) BuildWarmStages();
  const unsigned measuring = skip;
  while (warmedStages < warmStages.size() && left()) {
    const WarmStage& s = warmStages[warmedStages++];
    skip = s.skip | measuring;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    Draw(s.list, 8, 8);
  }
  skip = measuring;
  warm = warmedStages == warmStages.size();
}

// ------------------------------------------------------------------ offscreen target

bool GlRenderer::Impl::EnsureTarget(int w, int h) {
  if (msFbo && w == targetW && h == targetH) return true;
  ReleaseTarget();
  glGenRenderbuffers(1, &msColor);
  glBindRenderbuffer(GL_RENDERBUFFER, msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glGenRenderbuffers(1, &msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &msFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glGenRenderbuffers(1, &resolveColor);
  glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glGenFramebuffers(1, &resolveFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::CheckErrors("creating the offscreen target");
  if (!ok) {
    engine::Debug::LogError("The offscreen render target could not be created.");
    ReleaseTarget();
    return false;
  }
  targetW = w;
  targetH = h;
  return true;
}

void GlRenderer::Impl::ReleaseTarget() {
  GLuint fbos[] = {msFbo, resolveFbo};
  glDeleteFramebuffers(2, fbos);
  GLuint rbs[] = {msColor, msDepth, resolveColor};
  glDeleteRenderbuffers(3, rbs);
  msFbo = resolveFbo = msColor = msDepth = resolveColor = 0;
  targetW = targetH = 0;
}

// ------------------------------------------------------------------ public

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(const std::string& assetsDir, bool multisample) {
  if (impl_->ready) impl_->Shutdown();
  return impl_->Init(assetsDir, multisample);
}
void GlRenderer::Shutdown() {
  if (impl_->ready) impl_->Shutdown();
}
bool GlRenderer::initialised() const {
  return impl_->ready;
}
void GlRenderer::Draw(const engine::RenderList& list, int width, int height) {
  Impl& r = *impl_;
  // Warming starts on the second frame, so the first one comes up as soon as it can.
  constexpr auto kWarmBudget = std::chrono::milliseconds(3);
  const bool warmUp = r.ready && !list.camera.valid && ++r.draws > 1 && !r.warm;
  if (r.samples == 0 || !r.ready || width <= 0 || height <= 0 || !r.EnsureTarget(width, height)) {
    if (warmUp) {
      GLint target = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
      r.WarmUp(kWarmBudget, target);
    }
    r.Draw(list, width, height);
    return;
  }
  // Multisampled off screen, then resolved into the framebuffer we were given.
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  if (warmUp) r.WarmUp(kWarmBudget, static_cast<GLint>(r.msFbo));
  glBindFramebuffer(GL_FRAMEBUFFER, r.msFbo);
  r.Draw(list, width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

int GlRenderer::samples() const {
  return impl_->samples;
}
const RenderStats& GlRenderer::stats() const {
  return impl_->stats;
}

bool GlRenderer::DrawToImage(const engine::RenderList& list, int width, int height,
                             std::vector<uint8_t>& rgba) {
  if (!impl_->ready || width <= 0 || height <= 0 || !impl_->EnsureTarget(width, height))
    return false;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo);
  impl_->Draw(list, width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->resolveFbo);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->resolveFbo);
  ReadPixels(width, height, rgba);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return gl::CheckErrors("reading the offscreen target");
}

void GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  const size_t row = static_cast<size_t>(width) * 4;
  rgba.resize(row * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL reads bottom-up; images are stored top row first.
  std::vector<uint8_t> line(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
}

}  // namespace backend
