// A value table held in memory, behaving as the registry does for what the settings rules use:
// names found whatever their letter case, a query that fails when the buffer is too small, and a
// key that may be missing, refuse to be created or refuse one value. It also records every
// write in order.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "options/value_table.h"

struct MemoryValue {
  std::u16string name;
  uint32_t type = 0;
  std::string bytes;
};

struct MemoryTable : ValueTable {
  bool exists = false;        // the key is there to be read
  bool refuseCreate = false;  // opening for writing fails
  std::u16string refuseValue;  // a value whose writes fail (nothing is stored or recorded)
  std::vector<MemoryValue> values;
  std::vector<std::u16string> writes;  // names in the order they were written

  std::unique_ptr<ValueKey> OpenForReading() override;
  std::unique_ptr<ValueKey> OpenForWriting() override;

  const MemoryValue* Find(std::u16string_view name) const;
  void Put(std::u16string_view name, uint32_t type, std::string bytes);
  void PutDword(std::u16string_view name, uint32_t number);
  // UTF-16 code units as little-endian bytes, with no terminator unless text holds one.
  void PutText(std::u16string_view name, std::u16string_view text, uint32_t type = kValueText);
};

std::string DwordBytes(uint32_t number);
std::string TextBytes(std::u16string_view text);
