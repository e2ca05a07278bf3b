#include "backend/web/quality_tiers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "backend/web/web_preference_store.h"
#include "engine/log.h"

namespace backend {

TierLook QualityTiers::LookOf(int tier) {
  TierLook look;
  switch (std::clamp(tier, 0, kTiers - 1)) {
    case 0:
      break;
    case 1:
      look.outlines = false;
      look.shadowMapSize = 512;
      break;
    case 2:
      look.outlines = false;
      look.shadowMapSize = 0;
      break;
    case 3:
      look.outlines = false;
      look.shadowMapSize = 0;
      look.ratioScale = 0.7f;
      break;
    default:
      look.outlines = false;
      look.shadowMapSize = 0;
      look.ratioScale = 0.5f;
      break;
  }
  return look;
}

DrawingBuffer QualityTiers::BufferFor(double cssWidth, double cssHeight, double deviceRatio,
                                      int tier) {
  auto usable = [](double v) { return std::isfinite(v) && v > 0; };
  const double w = usable(cssWidth) ? cssWidth : 1.0;
  const double h = usable(cssHeight) ? cssHeight : 1.0;
  double ratio = usable(deviceRatio) ? deviceRatio : 1.0;
  ratio = std::min(ratio, kMaxRatio);
  ratio = std::min(ratio, std::sqrt(kPixelBudget / (w * h)));
  ratio *= static_cast<double>(LookOf(tier).ratioScale);
  // A tier never goes below kMinRatio, but a display below it (or a huge canvas under the
  // budget) is drawn as it asks.
  if (tier > 0)
    ratio = std::max(ratio, std::min(kMinRatio, usable(deviceRatio) ? deviceRatio : 1.0));
  DrawingBuffer b;
  b.ratio = ratio;
  b.width = std::max(1, static_cast<int>(w * ratio + 0.5));
  b.height = std::max(1, static_cast<int>(h * ratio + 0.5));
  return b;
}

void QualityTiers::Reset(int tier) {
  Change(std::clamp(tier, 0, kTiers - 1));
  frames_ = longFrames_ = 0;
  windowMs_ = 0;
  cleanWanted_ = kCleanWindowsToRise;
  windowsSinceRise_ = -1;
}

void QualityTiers::SceneChanged() {
  frames_ = longFrames_ = 0;
  windowMs_ = 0;
  judging_ = false;
}

void QualityTiers::Change(int to) {
  tier_ = to;
  judging_ = false;
  std::fill(std::begin(points_), std::end(points_), 0);
  cleanWindows_ = 0;
  lateInARow_ = 0;
  windowsHeld_ = 0;
}

int QualityTiers::LatePoints() const {
  int sum = 0;
  for (int p : points_) sum += p;
  return sum;
}

bool QualityTiers::AddFrame(double intervalMs) {
  if (!std::isfinite(intervalMs) || intervalMs < 0 || intervalMs > kGapMs) return false;
  ++frames_;
  windowMs_ += intervalMs;
  if (intervalMs > kLongFrameMs) ++longFrames_;
  if (frames_ < kWindow && windowMs_ < kWindowMs) return false;
  const double share = static_cast<double>(longFrames_) / frames_;
  const int longFrames = longFrames_;
  frames_ = longFrames_ = 0;
  windowMs_ = 0;
  if (!judging_) {
    judging_ = true;
    return false;
  }
  const int points = share >= kVeryLateShare ? 2 : share >= kLateShare ? 1 : 0;
  std::copy_backward(points_, points_ + kSpan - 1, points_ + kSpan);
  points_[0] = points;
  lateInARow_ = points > 0 ? lateInARow_ + 1 : 0;
  ++windowsHeld_;
  const bool onProbation = windowsSinceRise_ >= 0 && windowsSinceRise_ < kWindowsToProve;
  if (windowsSinceRise_ >= 0) ++windowsSinceRise_;
  if (tier_ < kTiers - 1 && (LatePoints() >= kLateWindowsToDrop ||
                             (onProbation && lateInARow_ >= kLateWindowsOnProbation))) {
    // A rise that could not hold: the next one waits twice as long.
    if (onProbation) cleanWanted_ = std::min(kMaxCleanWindows, cleanWanted_ * 2);
    windowsSinceRise_ = -1;
    Change(tier_ + 1);
    return true;
  }
  cleanWindows_ = longFrames <= kLongFramesClean ? cleanWindows_ + 1 : 0;
  if (tier_ > 0 && cleanWindows_ >= cleanWanted_) {
    windowsSinceRise_ = 0;
    Change(tier_ - 1);
    return true;
  }
  return false;
}

int QualityTiers::settledTier() const {
  const bool onProbation = windowsSinceRise_ >= 0 && windowsSinceRise_ < kWindowsToProve;
  return !onProbation && windowsHeld_ >= kWindowsToSettle ? tier_ : -1;
}

std::string QualityTiers::StorageKey() {
  // FNV-1a over the ladder: short, and the same in every build of the same ladder.
  std::uint32_t h = 2166136261u;
  for (int t = 0; t < kTiers; ++t)
    for (unsigned char c : Describe(t) + ";") h = (h ^ c) * 16777619u;
  char digest[9];
  std::snprintf(digest, sizeof digest, "%08x", static_cast<unsigned>(h));
  return std::string("voltlift.quality-tier.") + digest;
}

std::optional<int> QualityTiers::ParseStored(std::string_view text, std::string* why) {
  auto fail = [why](std::string reason) -> std::optional<int> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (text.empty()) return fail("it is empty");
  // At most a few digits: anything longer is off the ladder, and cannot overflow.
  if (text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return fail("\"" + std::string(text.substr(0, 32)) + "\" is not a tier");
  const int tier = std::stoi(std::string(text));
  if (tier >= kTiers)
    return fail("tier " + std::to_string(tier) + " is past the last, " +
                std::to_string(kTiers - 1));
  return tier;
}

std::string QualityTiers::Describe(int tier) {
  const TierLook look = LookOf(tier);
  std::string s = "tier " + std::to_string(std::clamp(tier, 0, kTiers - 1)) + " (";
  s += look.outlines ? "outlines" : "no outlines";
  s += look.shadowMapSize == 0 ? ", no shadows"
                               : ", shadow map " + std::to_string(look.shadowMapSize);
  s += ", " + std::to_string(static_cast<int>(look.ratioScale * 100.0f + 0.5f)) + "% ratio)";
  return s;
}

TierMemory::TierMemory(std::unique_ptr<WebStorage> storage) : storage_(std::move(storage)) {}
TierMemory::~TierMemory() = default;

int TierMemory::Recall() {
  if (!storage_) return 0;
  if (!storage_->available()) {
    engine::Debug::LogWarning(
        "The browser keeps no storage for the game: the quality tier starts at the top.");
    storage_.reset();
    return 0;
  }
  const std::optional<std::string> text = storage_->GetItem(QualityTiers::StorageKey());
  if (!text) return 0;  // a first visit, or a new ladder
  std::string why;
  const std::optional<int> tier = QualityTiers::ParseStored(*text, &why);
  if (!tier) {
    engine::Debug::LogWarning("The stored quality tier is unusable (" + why +
                              "): starting at the top.");
    return 0;
  }
  stored_ = *tier;
  engine::Debug::Log("Starting at " + QualityTiers::Describe(*tier) +
                     ", where the last visit settled.");
  return *tier;
}

void TierMemory::Keep(const QualityTiers& tiers) {
  const int settled = tiers.settledTier();
  if (!storage_ || settled < 0 || settled == stored_) return;
  if (storage_->SetItem(QualityTiers::StorageKey(), QualityTiers::StoredText(settled))) {
    stored_ = settled;
    return;
  }
  engine::Debug::LogWarning(
      "The browser refused to store the quality tier: the next visit starts at the top.");
  storage_.reset();
}

}  // namespace backend
