// SIGTERM, SIGINT and SIGHUP ask the program to stop: the handler only notes the signal, and the
// frame loop that sees it quits the game the ordinary way (which saves it) and ends. A second
// signal of the same kind ends the process at once, for a game that no longer runs its frames.
#pragma once

namespace backend {

class StopSignals {
 public:
  // Installs the handlers for as long as this lives (the previous ones come back after); a
  // signal that is ignored (a hang-up under nohup) stays ignored.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first stop signal received, or 0.
  static int Received();
  // "SIGTERM", "SIGINT", "SIGHUP" or "signal N".
  static const char* Name(int signal);
};

}  // namespace backend
