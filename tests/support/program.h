// Running the voltlift program (or any shell command) from a test, and reading what it saved.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

struct Outcome {
  int status = -1;     // the exit code; -1 when it did not exit by itself
  std::string output;  // stdout and stderr
};

// Runs `command` with sh, its stderr with its stdout.
inline Outcome Shell(const std::string& command) {
  Outcome run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The "GameData" text of `dir`'s prefs.sqlite3, as the next launch would read it (the write-ahead
// log of a killed run included); nothing when there is no store or no record.
inline std::optional<std::string> StoredGameData(const std::filesystem::path& dir) {
  std::optional<std::string> text;
  if (!std::filesystem::exists(dir / "prefs.sqlite3")) return text;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'GameData'", -1, &q, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      if (t) text = std::string(t, static_cast<size_t>(sqlite3_column_bytes(q, 0)));
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return text;
}

}  // namespace testing_support
