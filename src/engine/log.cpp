/*
 * Sends log lines to one shared sink, stderr until SetSink replaces it. Log, LogWarning and
 * LogError only pick a level; Write makes the call. LogCapture installs itself as the sink and its
 * destructor puts the previous one back, so nested captures must end in reverse order.
 */
#include "engine/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
LogSink& Sink() {
  // Built on first call, so logging during another file's static initialisation still finds a
  // sink.
  static LogSink sink = &Debug::StderrSink;
  return sink;
}
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Debug::Log(std::string_view message) {
  Write(LogLevel::Info, message);
}
void Debug::LogWarning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
void Debug::LogError(std::string_view message) {
  Write(LogLevel::Error, message);
}

void Debug::Write(LogLevel level, std::string_view message) {
  auto& sink = Sink();
  // An empty sink silences the log.
  if (!sink) return;
  try {
    sink(level, message);
  } catch (...) {
    // A broken sink must never take the game down with it.
  }
}

LogSink Debug::SetSink(LogSink sink) {
  return std::exchange(Sink(), std::move(sink));
}

void Debug::StderrSink(LogLevel level, std::string_view message) {
  // A string_view need not end in a null, so the length is passed as the precision.
  std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(message.size()),
               message.data());
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
  previous_ = Debug::SetSink([this](LogLevel level, std::string_view text) {
    // Copies the text, since the view may not outlive the call.
    lines_.push_back({level, std::string(text)});
    if (echo_) Debug::StderrSink(level, text);
  });
}

LogCapture::~LogCapture() {
  Debug::SetSink(std::move(previous_));
}

bool LogCapture::Contains(std::string_view fragment) const {
  return Count(fragment) > 0;
}

int LogCapture::Count(std::string_view fragment) const {
  // Counts lines, not occurrences: "aa" searched for "a" adds 1.
  int n = 0;
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
