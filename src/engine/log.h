// Developer log. Every line the game writes goes through Debug::Log and friends; the launch
// decides where it ends up (stderr by default, a capture in tests, a file for quiet runs).
// Callers may rely on: lines are delivered synchronously, in order, on the calling thread;
// a sink that throws is ignored rather than breaking the caller.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

using LogSink = std::function<void(LogLevel, std::string_view)>;

class Debug {
 public:
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Replaces the sink; returns the previous one so scopes can restore it.
  static LogSink SetSink(LogSink sink);
  // The default sink: "[level] message" to stderr.
  static void StderrSink(LogLevel level, std::string_view message);
};

// Collects log lines while alive (tests use it to assert on messages).
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  int Count(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  LogSink previous_;
  bool echo_;
};

}  // namespace engine
