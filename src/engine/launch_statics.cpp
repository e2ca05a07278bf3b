#include "engine/launch_statics.h"

namespace engine {

namespace {

// Function-local, so registrars in any translation unit find it made.
std::vector<LaunchStatics::Entry>& Registry() {
  static std::vector<LaunchStatics::Entry> entries;
  return entries;
}

}  // namespace

void LaunchStatics::Add(Entry entry) {
  Registry().push_back(std::move(entry));
}

void LaunchStatics::ResetAll() {
  // By index: an entry may register another as it runs (a single instance asked for the first
  // time).
  std::vector<Entry>& entries = Registry();
  for (size_t i = 0; i < entries.size(); ++i) entries[i].reset();
}

const std::vector<LaunchStatics::Entry>& LaunchStatics::Entries() {
  return Registry();
}

}  // namespace engine
