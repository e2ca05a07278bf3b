// The page's localStorage behind WebStorage. Every call guards against the browser throwing
// (storage switched off, a sandboxed frame, the quota reached).
#include <emscripten.h>

#include <cstdlib>

#include "backend/web/web_preference_store.h"
#include "engine/preference_store.h"

// clang-format off
EM_JS(int, voltlift_storage_available, (), {
  try {
    // A write is tried because a browser can expose localStorage and still refuse to store
    // anything; the probe key is removed again.
    var probe = 'voltlift.__probe__';
    window.localStorage.setItem(probe, '1');
    window.localStorage.removeItem(probe);
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(char*, voltlift_storage_get, (const char* key), {
  try {
    var value = window.localStorage.getItem(UTF8ToString(key));
    // Null means a missing key; a stored empty string still yields a one-byte buffer, so the two
    // stay distinct.
    if (value === null) return 0;
    // lengthBytesUTF8 leaves out the terminating zero, hence the extra byte: "é" takes 2 + 1 = 3.
    var size = lengthBytesUTF8(value) + 1;
    var text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, voltlift_storage_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, voltlift_storage_remove, (const char* key), {
  try {
    window.localStorage.removeItem(UTF8ToString(key));
  } catch (e) {
  }
});
// clang-format on

namespace backend {

namespace {

class LocalStorage final : public WebStorage {
 public:
  bool available() override { return voltlift_storage_available() != 0; }
  std::optional<std::string> GetItem(const std::string& key) override {
    char* text = voltlift_storage_get(key.c_str());
    // A missing key and a browser error both arrive here as null and give nullopt.
    if (!text) return std::nullopt;
    std::string value(text);
    // The script allocated the text with _malloc, so it is freed here once copied into `value`.
    std::free(text);
    return value;
  }
  bool SetItem(const std::string& key, const std::string& value) override {
    return voltlift_storage_set(key.c_str(), value.c_str()) != 0;
  }
  void RemoveItem(const std::string& key) override { voltlift_storage_remove(key.c_str()); }
};

}  // namespace

std::unique_ptr<WebStorage> MakeLocalStorage() {
  return std::make_unique<LocalStorage>();
}

// The caller gets the same store that engine::Prefs was given, so both work on one object.
std::shared_ptr<WebPreferenceStore> InstallWebPreferenceStore() {
  auto store = std::make_shared<WebPreferenceStore>(MakeLocalStorage());
  engine::Prefs::Install(store);
  return store;
}

}  // namespace backend
