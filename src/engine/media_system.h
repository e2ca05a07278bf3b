// Internal: the launch's registry of the models without pixels (cameras, lights, mesh renderers,
// 3D texts, particle systems) and the audio requests, and the render contributor that turns them
// into the frame's camera, light, meshes, particles, world texts, sky and audio commands.
// Components register when they wake and leave when destroyed; drawing skips those that are
// disabled or on inactive objects. Game code uses the component headers, not this one.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render_system.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class TextMesh;
class ParticleSystem;

class MediaSystem final : public System, public RenderContributor {
 public:
  static MediaSystem& Get() { return Engine::Current().GetSystem<MediaSystem>(); }
  // nullptr when no launch is running or nothing has made the system yet.
  static MediaSystem* Find() {
    return Engine::HasCurrent() ? Engine::Current().FindSystem<MediaSystem>() : nullptr;
  }
  MediaSystem();
  void Contribute(RenderList& list) override;

  template <class T>
  static void Unlist(std::vector<T*>& items, T* item) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }

  // Mesh renderers come and go by the thousand with a scene: each leaves its slot empty, and the
  // list closes the gaps in one pass before it is next read (keeping its order), rather than
  // moving the rest of the list down once for every renderer that goes.
  void ListRenderer(MeshRenderer* renderer);
  void UnlistRenderer(MeshRenderer* renderer);

  // A fresh seed for a particle system that has none of its own; the sequence is fixed per
  // launch, so effects look the same on every run and never draw from the game's generator.
  uint64_t NextSeed();
  void RecordAudio(const std::string& source, const AudioCommand& command);

  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<MeshRenderer*> meshRenderers;
  std::vector<TextMesh*> textMeshes;
  std::vector<ParticleSystem*> particleSystems;

  std::shared_ptr<Material> skybox;
  Color ambientLight{0.4f, 0.4f, 0.45f, 1.0f};
  SkyLook skyLook;

  std::vector<AudioCommand> pendingAudio;  // requests since the last render list
  std::vector<AudioRecord> audioRecord;    // the launch's requests, oldest first (bounded)

 private:
  void CloseRendererGaps();
  size_t rendererGaps_ = 0;
  void ContributePictures(RenderList& list);
  uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace engine
