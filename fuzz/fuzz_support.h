// Shared by the fuzz targets: a quiet log, a failed expectation that stops the run (so libFuzzer
// keeps the input), and a scratch directory per input for parsers that read files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace fuzz {

// The parsers log every refusal; a million lines a minute would only slow the run down. Set
// VOLTLIFT_FUZZ_LOG=1 to see them when replaying one input.
inline void QuietLog() {
  if (!std::getenv("VOLTLIFT_FUZZ_LOG"))
    engine::Debug::SetSink([](engine::LogLevel, std::string_view) {});
}

// The LLVMFuzzerInitialize of the targets that only need the quiet log.
inline int QuietStart() {
  QuietLog();
  return 0;
}

// A broken promise of the code under test is a finding like a crash.
inline void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
  std::abort();
}

// Content loaders refuse with "FILE: FIELD: what"; the file is always there.
inline void ExpectNamesFile(const std::string& error, const std::string& file) {
  Expect(error.rfind(file + ": ", 0) == 0, "the error names the file");
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A directory of its own for one input, removed with everything in it when the input is done
// (libFuzzer ends a run without running destructors, so nothing may outlive the input). In
// memory (/dev/shm) where there is one: the stores sync every write, which on a disk would cost
// more than the parsing under test.
class Scratch {
 public:
  Scratch() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "voltlift-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Writes `bytes` to `path`, whole.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

}  // namespace fuzz
