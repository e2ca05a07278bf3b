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
  for (const Entry& entry : Registry()) entry.reset();
}

const std::vector<LaunchStatics::Entry>& LaunchStatics::Entries() {
  return Registry();
}

}  // namespace engine
