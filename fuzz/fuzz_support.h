// Shared by the fuzz targets: a quiet log, a failed expectation that stops the run (so libFuzzer
// keeps the input), and a private scratch directory for parsers that read files.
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
  if (!std::getenv("VOLTLIFT_FUZZ_LOG")) engine::Debug::SetSink([](engine::LogLevel, std::string_view) {});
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

// A directory of this process, emptied on each call and removed when the run ends. In memory
// (/dev/shm) where there is one: the stores sync every write, which on a disk would cost more
// than the parsing under test.
inline const std::filesystem::path& FreshScratch() {
  struct Scratch {
    std::filesystem::path dir;
    Scratch() {
      std::error_code ec;
      std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                       ? std::filesystem::path("/dev/shm")
                                       : std::filesystem::temp_directory_path();
      std::string pattern = (base / "voltlift-fuzz-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) std::abort();
      dir = pattern;
    }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Scratch scratch;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.dir, ec))
    std::filesystem::remove_all(entry.path(), ec);
  return scratch.dir;
}

// Writes `bytes` to `path`, whole.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

}  // namespace fuzz
