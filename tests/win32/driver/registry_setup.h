// Putting the registry into the states the Windows tests need, below HKEY_CURRENT_USER.
#pragma once
#include <string_view>

namespace driver {

// Removes the key and everything below it; true also when it did not exist.
bool DeleteRegistryTree(std::u16string_view subkey);
// A key the system keeps in memory only. Windows refuses to create a lasting key below one, which
// gives the tests a key that truly cannot be created.
bool CreateVolatileRegistryKey(std::u16string_view subkey);

}  // namespace driver
