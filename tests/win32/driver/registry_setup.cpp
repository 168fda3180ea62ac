#include "tests/win32/driver/registry_setup.h"

#include <windows.h>

#include <string>

#include "platform/native_path.h"

namespace driver {

bool DeleteRegistryTree(std::u16string_view subkey) {
  LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, platform::W(std::u16string(subkey)));
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool CreateVolatileRegistryKey(std::u16string_view subkey) {
  HKEY key;
  // The keys above it are made lasting first: created along with it they would be held in
  // memory too, and every later test would find no lasting key creatable below them.
  size_t last = subkey.rfind(u'\\');
  if (last != std::u16string_view::npos) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, platform::W(std::u16string(subkey.substr(0, last))), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
  }
  if (RegCreateKeyExW(HKEY_CURRENT_USER, platform::W(std::u16string(subkey)), 0, nullptr, REG_OPTION_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace driver
