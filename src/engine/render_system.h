// Builds the frame's RenderList. Anything that draws (cameras, mesh renderers, particles, UI
// canvases, audio sources) registers a contributor; once per frame, after LateUpdate, the list is
// cleared and every contributor adds to it in registration order. Contributors unregister
// themselves (usually in their destructor); a contributor list edited while the list is being
// built takes effect next frame.
#pragma once

#include <vector>

#include "engine/engine.h"
#include "engine/render_list.h"

namespace engine {

class RenderContributor {
 public:
  virtual ~RenderContributor() = default;
  virtual void Contribute(RenderList& list) = 0;
};

class RenderSystem : public System {
 public:
  static RenderSystem& Get() { return Engine::Current().GetSystem<RenderSystem>(); }
  void Add(RenderContributor* contributor);
  void Remove(RenderContributor* contributor);
  const RenderList& list() const { return list_; }
  RenderList& mutableList() { return list_; }
  // Whether a backend draws the frames (on by default). A headless run turns it off, and the
  // lists skip what only a picture needs (see RenderList::drawn); what the game does and
  // records is the same either way.
  void SetDrawing(bool drawing) { drawing_ = drawing; }
  bool drawing() const { return drawing_; }
  void OnLateFrame() override;

 private:
  std::vector<RenderContributor*> contributors_;
  RenderList list_;
  bool building_ = false;
  bool drawing_ = true;
};

}  // namespace engine
