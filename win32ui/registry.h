// The value table of one key below HKEY_CURRENT_USER in the Windows registry (advapi32): the only
// implementation of options/value_table.h the launcher has.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "options/value_table.h"

namespace win32ui {

class RegistryTable : public ValueTable {
 public:
  explicit RegistryTable(std::u16string_view subkey) : subkey_(subkey) {}
  std::unique_ptr<ValueKey> OpenForReading() override;
  std::unique_ptr<ValueKey> OpenForWriting() override;

 private:
  std::u16string subkey_;
};

}  // namespace win32ui
