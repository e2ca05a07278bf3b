// Whether app analytics events may be sent: the app analytics SDK's dependency check has passed.
// The start-up manager sets it (Data::firebaseLoaded names the same flag) and every app
// analytics form reads it. The check completes on a worker thread, so the flag is atomic; the
// completion's work is handed to the main thread before it touches the game. Per launch.
#pragma once

#include <atomic>

namespace game::analytics {

extern std::atomic<bool> firebaseLoaded;

}  // namespace game::analytics
