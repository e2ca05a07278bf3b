#include "backend/headless/stop_signals.h"

#include <csignal>
#include <cstdio>

namespace backend {

namespace {

volatile std::sig_atomic_t g_received = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];

extern "C" void NoteStop(int signal) {
  // SIGINT followed by SIGTERM still reports SIGINT.
  if (g_received == 0) g_received = signal;
}

}  // namespace

StopSignals::StopSignals() {
  g_received = 0;
  for (int i = 0; i < 3; ++i) {
    sigaction(kStopSignals[i], nullptr, &g_previous[i]);
    // Under nohup, a hang-up stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that waits (an open or read on something that never answers) ends
    // with EINTR, so the stop is seen. SA_RESETHAND: the next one of a kind is not caught.
    action.sa_flags = SA_RESETHAND;
    sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

int StopSignals::Received() {
  return g_received;
}

const char* StopSignals::Name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      break;
  }
  // Static so the text outlives the call; the next unlisted signal overwrites it.
  static char other[24];
  std::snprintf(other, sizeof other, "signal %d", signal);
  return other;
}

}  // namespace backend
