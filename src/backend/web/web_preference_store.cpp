/*
 * Keeps preferences as tagged strings in a WebStorage, with unsaved_ laid over it for what storage
 * did not take. Get asks that layer first, so the game reads back its own writes even after a
 * refusal. The first refusal clears persistent_ for good, and from then on Set and Delete touch
 * only the layer.
 */
#include "backend/web/web_preference_store.h"

#include <cstdint>
#include <exception>

#include "engine/log.h"

namespace backend {

namespace {

std::string ItemKey(std::string_view key) {
  return WebPreferenceStore::kPrefix + std::string(key);
}

std::optional<engine::PrefValue> Decode(std::string_view key, const std::string& item) {
  if (item.size() >= 2 && item[1] == ':') {
    if (item[0] == 's') return engine::PrefValue(item.substr(2));
    if (item[0] == 'i') {
      try {
        size_t used = 0;
        long long n = std::stoll(item.substr(2), &used);
        // The whole rest must be a number that fits an int: "i:42" is read, while "i:42x" and
        // "i:3000000000" end in the warning below, as does text that makes stoll throw.
        if (used == item.size() - 2 && n >= INT32_MIN && n <= INT32_MAX)
          return engine::PrefValue(static_cast<int>(n));
      } catch (const std::exception&) {
      }
    }
  }
  engine::Debug::LogWarning("The stored preference '" + std::string(key) +
                            "' cannot be read; it counts as not set.");
  return std::nullopt;
}

std::string Encode(const engine::PrefValue& value) {
  if (const int* n = std::get_if<int>(&value)) return "i:" + std::to_string(*n);
  return "s:" + std::get<std::string>(value);
}

}  // namespace

WebPreferenceStore::WebPreferenceStore(std::unique_ptr<WebStorage> storage)
    : storage_(std::move(storage)) {
  if (!storage_ || !storage_->available()) Refused("the browser offers no storage to this page");
}

void WebPreferenceStore::Refused(const char* why) {
  if (!persistent_) return;
  persistent_ = false;
  engine::Debug::LogWarning(std::string("The game cannot be saved: ") + why +
                            ". It plays on, and what changes lasts until the page is closed.");
}

std::optional<engine::PrefValue> WebPreferenceStore::Get(std::string_view key) {
  // An entry holding nullopt is a deleted key: it is returned as absent and hides the item still
  // in storage.
  if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
  // After a refused write, storage may still be readable, so values saved earlier are still found.
  if (!persistent_ && (!storage_ || !storage_->available())) return std::nullopt;
  std::optional<std::string> item = storage_->GetItem(ItemKey(key));
  if (!item) return std::nullopt;
  return Decode(key, *item);
}

bool WebPreferenceStore::Set(std::string_view key, const engine::PrefValue& value) {
  // Testing persistent_ first also keeps a null storage_ from being used, as the constructor
  // clears the flag then.
  if (persistent_ && storage_->SetItem(ItemKey(key), Encode(value))) return true;
  Refused("the browser's storage is full or refuses this page");
  unsaved_[std::string(key)] = value;
  return false;
}

bool WebPreferenceStore::Delete(std::string_view key) {
  // Asked before the removal, since afterwards the answer would be false.
  const bool had = Has(key);
  if (persistent_) {
    storage_->RemoveItem(ItemKey(key));
    unsaved_.erase(std::string(key));
  } else {
    unsaved_[std::string(key)] = std::nullopt;
  }
  return had;
}

bool WebPreferenceStore::Has(std::string_view key) {
  return Get(key).has_value();
}

}  // namespace backend
