/*
 * Opens a key below HKEY_CURRENT_USER and hands it out as a ValueKey that closes the handle when
 * destroyed. Each opening yields a separate handle, and a null pointer reports failure. The access
 * asked for at opening decides what works later: Query needs a key opened for reading, Set one
 * opened for writing.
 */
#include "win32ui/registry.h"

#include <windows.h>

#include "platform/native_path.h"

namespace win32ui {

namespace {

class RegistryKey : public ValueKey {
 public:
  // Takes ownership of an open key; copying is disabled so that the handle is closed only once.
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() override { RegCloseKey(key_); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // capacity and size count bytes. On failure type and size stay unwritten.
  bool Query(std::u16string_view name, void* buffer, uint32_t capacity, uint32_t* type, uint32_t* size) override {
    std::u16string terminated(name);
    // bytes goes in as the room available and comes out as the length stored: a REG_DWORD read
    // into a 16-byte buffer turns 16 into 4.
    DWORD storedType = 0, bytes = capacity;
    // A value larger than the buffer fails with ERROR_MORE_DATA.
    if (RegQueryValueExW(key_, platform::W(terminated), nullptr, &storedType, static_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS) {
      return false;
    }
    *type = storedType;
    *size = bytes;
    return true;
  }

  // size is in bytes and, for string types, includes the terminating zero: "ab" takes 6.
  bool Set(std::u16string_view name, uint32_t type, const void* data, uint32_t size) override {
    std::u16string terminated(name);
    return RegSetValueExW(key_, platform::W(terminated), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  }

 private:
  HKEY key_;
};

}  // namespace

std::unique_ptr<ValueKey> RegistryTable::OpenForReading() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, platform::W(subkey_), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<RegistryKey>(key);
}

// Creates the key if it is missing, whereas OpenForReading fails then; an existing key keeps its
// values.
std::unique_ptr<ValueKey> RegistryTable::OpenForWriting() {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, platform::W(subkey_), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return std::make_unique<RegistryKey>(key);
}

}  // namespace win32ui
