// voltlift: the game. With a display it will open a window; without one (or with --headless)
// it runs headless.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/headless/headless_backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace {
void Usage() {
  std::fprintf(stderr, "usage: voltlift [--headless] [--frames N] [--seed S]\n");
}
bool ParseCount(const char* text, unsigned long long& out) {
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return end && *end == '\0' && text[0] != '-' && text[0] != '\0';
}
}  // namespace

int main(int argc, char** argv) {
  unsigned long long frames = 600, seed = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--headless") continue;
    if ((arg == "--frames" || arg == "--seed") && i + 1 < argc) {
      if (!ParseCount(argv[++i], arg == "--frames" ? frames : seed)) {
        std::fprintf(stderr, "voltlift: %s needs a whole number\n", arg.c_str());
        return 2;
      }
      continue;
    }
    std::fprintf(stderr, "voltlift: unknown option '%s'\n", arg.c_str());
    Usage();
    return 2;
  }

  engine::LaunchConfig config;
  config.seed = seed;
  auto& eng = engine::Engine::StartLaunch(config);
  engine::SceneManager::RegisterScene(0, "Empty", [] {});
  eng.LoadSceneNow(0);
  backend::HeadlessBackend headless(eng);
  uint64_t ran = headless.Step(frames);
  engine::Debug::Log("Ran " + std::to_string(ran) + " frames headless.");
  engine::Engine::EndLaunch();
  return 0;
}
