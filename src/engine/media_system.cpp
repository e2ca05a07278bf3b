/*
 * Gathers what the registered components hold into a render list. The lists keep plain pointers
 * that this class does not own, so a component has to be taken out before it dies. Contribute
 * closes gaps in the renderer list, fills in camera, light and sky, adds drawable items only if
 * the list is to be drawn, and hands over the queued audio either way. The audio record is a
 * separate, bounded history.
 */
#include "engine/media_system.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/time.h"

namespace engine {
namespace {
constexpr size_t kAudioRecordLimit = 4096;
}

MediaSystem::MediaSystem() {
  seed_ ^= Engine::Current().config().seed * 0xD1B54A32D192ED03ull;
  RenderSystem::Get().Add(this);
  pendingAudio.reserve(32);
}

// SplitMix64: each call advances seed_ by a fixed step and scrambles the result, so the order of
// calls decides which seed a caller gets.
uint64_t MediaSystem::NextSeed() {
  uint64_t z = (seed_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void MediaSystem::RecordAudio(const std::string& source, const AudioCommand& command) {
  // At 4096 entries the oldest 2048 go at once, so the remaining records are shifted down once per
  // 2048 additions instead of on each one.
  if (audioRecord.size() >= kAudioRecordLimit)
    audioRecord.erase(audioRecord.begin(),
                      audioRecord.begin() + static_cast<std::ptrdiff_t>(kAudioRecordLimit / 2));
  AudioRecord& r = audioRecord.emplace_back();
  r.frame = Time::frameCount();
  r.time = Time::time();
  r.source = source;
  r.command = command;
}

void MediaSystem::ListRenderer(MeshRenderer* renderer) {
  // Taken before the push, when the size is the index the renderer is about to get.
  renderer->listed_ = meshRenderers.size();
  meshRenderers.push_back(renderer);
}

void MediaSystem::UnlistRenderer(MeshRenderer* renderer) {
  const size_t slot = renderer->listed_;
  renderer->listed_ = SIZE_MAX;
  // The slot is trusted only if it still holds this renderer; otherwise a search by pointer
  // decides, and a renderer already removed changes nothing.
  if (slot < meshRenderers.size() && meshRenderers[slot] == renderer) {
    meshRenderers[slot] = nullptr;
    ++rendererGaps_;
  } else {
    Unlist(meshRenderers, renderer);
  }
}

void MediaSystem::CloseRendererGaps() {
  size_t kept = 0;
  for (MeshRenderer* r : meshRenderers)
    if (r) {
      // Survivors move down in place and learn their new slot: [A, null, C] becomes [A, C] and C's
      // slot goes from 2 to 1.
      r->listed_ = kept;
      meshRenderers[kept++] = r;
    }
  meshRenderers.resize(kept);
  rendererGaps_ = 0;
}

void MediaSystem::Contribute(RenderList& list) {
  if (rendererGaps_ > 0) CloseRendererGaps();
  if (Camera* cam = Camera::main())
    list.camera = cam->View();
  else
    list.camera = CameraView{};

  list.light = DirectionalLight{};
  for (Light* l : lights) {
    if (!l->isActiveAndEnabled()) continue;
    list.light.direction = l->transform().forward();
    list.light.color = l->color;
    list.light.intensity = l->intensity;
    break;
  }
  // Must follow the reset of list.light above, which would wipe it; it applies even when no light
  // is enabled.
  list.light.ambient = ambientLight;
  list.sky = skyLook;

  // Meshes, world texts and particles only matter to a picture.
  if (list.drawn) ContributePictures(list);

  if (skybox) {
    list.skyTexture = skybox->texture;
    list.skyTextureScale = skybox->textureScale;
  } else {
    list.skyTexture.clear();
    list.skyTextureScale = {1, 1};
  }

  list.audio.insert(list.audio.end(), pendingAudio.begin(), pendingAudio.end());
  // Emptied after the copy so that each request goes out in one list only.
  pendingAudio.clear();
}

void MediaSystem::ContributePictures(RenderList& list) {
  for (MeshRenderer* r : meshRenderers) {
    if (!r || !r->isActiveAndEnabled()) continue;
    MeshDraw& d = list.meshes.emplace_back();
    d.mesh = r->mesh;
    d.world = r->transform().localToWorldMatrix();
    d.material = r->material;
    // The flag is never cleared here, so a renderer warns once, not every frame.
    if (!r->material && !r->warned_) {
      r->warned_ = true;
      Debug::LogWarning("Mesh renderer on '" + r->name() + "' has no material; it draws white.");
    }
  }

  for (TextMesh* t : textMeshes) {
    if (!t->isActiveAndEnabled() || t->text.empty()) continue;
    TextRun& run = list.worldTexts.emplace_back();
    run.text = t->text;
    run.color = t->color;
    run.fontSize = t->characterSize;
    run.align = t->alignment;
    run.world = t->transform().localToWorldMatrix();
    run.inWorld = true;
  }

  for (ParticleSystem* p : particleSystems)
    if (p->isActiveAndEnabled()) p->Contribute(list);
}

}  // namespace engine
