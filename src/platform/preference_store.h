// The preference store as game code sees it: engine::Prefs (whole numbers and texts by key, a
// presence test and delete), bound to the store the launch installed. See
// engine/preference_store.h for what callers may rely on.
#pragma once

#include "engine/preference_store.h"
