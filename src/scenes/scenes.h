// The authored scenes by build index: 0 launch, 1 loading, 2 game, 3 restart, 4 idle.
#pragma once

namespace scenes {

// Registers the builder of every scene with the engine's scene manager.
void RegisterScenes();

}  // namespace scenes
