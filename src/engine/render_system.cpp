/*
 * Collects borrowed contributor pointers without duplicates and has them refill one reused
 * RenderList each late frame.
 */
#include "engine/render_system.h"

#include <algorithm>

#include "engine/scene.h"
#include "engine/time.h"

namespace engine {

void RenderSystem::Add(RenderContributor* c) {
  if (std::find(contributors_.begin(), contributors_.end(), c) == contributors_.end())
    contributors_.push_back(c);
}

void RenderSystem::Remove(RenderContributor* c) {
  auto it = std::find(contributors_.begin(), contributors_.end(), c);
  if (it == contributors_.end()) return;
  // Erasing mid-pass would shift later entries: dropping index 1 on its turn would skip old index
  // 2.
  if (building_)
    *it = nullptr;  // compacted after the pass
  else
    contributors_.erase(it);
}

void RenderSystem::OnLateFrame() {
  // Empties only the vectors; camera, light and sky keep their values until overwritten.
  list_.Clear();
  list_.frame = Time::frameCount();
  list_.drawn = drawing_;
  list_.sceneLoading = SceneManager::backgroundLoadPending();
  building_ = true;
  // Fixed count and indexing, since an Add during the pass can reallocate the vector.
  size_t n = contributors_.size();
  for (size_t i = 0; i < n; ++i)
    if (RenderContributor* c = contributors_[i]) c->Contribute(list_);
  building_ = false;
  contributors_.erase(std::remove(contributors_.begin(), contributors_.end(), nullptr),
                      contributors_.end());
}

const RenderList& CurrentRenderList() {
  return RenderSystem::Get().list();
}

}  // namespace engine
