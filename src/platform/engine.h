// The engine as game code sees it: include this, never the engine's internals or a backend.
// Everything here runs on the main thread; see each header for what callers may rely on.
#pragma once

#include "engine/animator.h"
#include "engine/application.h"
#include "engine/audio.h"
#include "engine/bounds.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/mathf.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/type_name.h"
#include "engine/ui.h"
