// A fresh launch per test: new engine (seeded, headless), every per-launch static reset, and
// helpers to step it by frames, by seconds of real time, or until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "backend/headless/headless_backend.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace testing_support {

class LaunchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_unique<engine::LogCapture>();
    engine::LaunchConfig config = Config();
    engine_ = &engine::Engine::StartLaunch(config);
    backend_ = std::make_unique<backend::HeadlessBackend>(*engine_);
  }
  void TearDown() override {
    backend_.reset();
    engine::Engine::EndLaunch();
    log_.reset();
  }
  virtual engine::LaunchConfig Config() { return {}; }
  // Ends this launch (as if the process were killed: no quitting event) and starts a new one.
  virtual void Relaunch() {
    backend_.reset();
    engine_ = &engine::Engine::StartLaunch(Config());
    backend_ = std::make_unique<backend::HeadlessBackend>(*engine_);
  }

  engine::Engine& eng() { return *engine_; }
  engine::LogCapture& log() { return *log_; }
  void Frames(uint64_t n = 1) { backend_->Step(n); }
  void Seconds(double s) { backend_->RunSeconds(s); }
  bool RunUntil(const std::function<bool()>& done, uint64_t maxFrames = 60 * 60) {
    return backend_->RunUntil(done, maxFrames);
  }
  // Registers `builder` as scene `index` and builds it now.
  void LoadScene(int index, std::function<void()> builder) {
    engine::SceneManager::RegisterScene(index, "Test" + std::to_string(index), std::move(builder));
    engine_->LoadSceneNow(index);
  }

 private:
  std::unique_ptr<engine::LogCapture> log_;
  engine::Engine* engine_ = nullptr;
  std::unique_ptr<backend::HeadlessBackend> backend_;
};

}  // namespace testing_support
