/*
 * Keeps named, typed byte values in a vector and serves them through key objects. A key holds only
 * a pointer back to its table, so every open key sees the same values and the table must outlive
 * them all. Lookups and stores both match names through SameName, so storing under another letter
 * case replaces a value instead of adding one. Only writes made through a key are recorded in
 * writes; values a test puts in directly are not.
 */
#include "helpers/memory_table.h"

#include <cstring>

namespace {

// Only A to Z are folded; other letters, accented ones included, must match exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

class MemoryKey : public ValueKey {
 public:
  explicit MemoryKey(MemoryTable* table) : table_(table) {}

  bool Query(std::u16string_view name, void* buffer, uint32_t capacity, uint32_t* type, uint32_t* size) override {
    const MemoryValue* value = table_->Find(name);
    // Failing before the copy leaves buffer, type and size untouched. A buffer of exactly the
    // value's size is enough: 4 bytes hold a DWORD.
    if (!value || value->bytes.size() > capacity) return false;
    std::memcpy(buffer, value->bytes.data(), value->bytes.size());
    *type = value->type;
    *size = (uint32_t)value->bytes.size();
    return true;
  }

  bool Set(std::u16string_view name, uint32_t type, const void* data, uint32_t size) override {
    // An empty refuseValue means nothing is refused, so it cannot be used to refuse a value whose
    // name is empty.
    if (!table_->refuseValue.empty() && SameName(name, table_->refuseValue)) return false;
    table_->Put(name, type, std::string(static_cast<const char*>(data), size));
    table_->writes.emplace_back(name);
    return true;
  }

 private:
  MemoryTable* table_;
};

}  // namespace

std::unique_ptr<ValueKey> MemoryTable::OpenForReading() {
  if (!exists) return nullptr;
  return std::make_unique<MemoryKey>(this);
}

std::unique_ptr<ValueKey> MemoryTable::OpenForWriting() {
  if (refuseCreate) return nullptr;
  exists = true;
  return std::make_unique<MemoryKey>(this);
}

// The pointer leads into the vector, so it holds only until values is next added to or removed
// from.
const MemoryValue* MemoryTable::Find(std::u16string_view name) const {
  for (const MemoryValue& value : values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

// Replacing a value keeps its place in the list and the spelling of the name it was first stored
// under.
void MemoryTable::Put(std::u16string_view name, uint32_t type, std::string bytes) {
  exists = true;
  for (MemoryValue& value : values) {
    if (SameName(value.name, name)) {
      value.type = type;
      value.bytes = std::move(bytes);
      return;
    }
  }
  values.push_back({std::u16string(name), type, std::move(bytes)});
}

void MemoryTable::PutDword(std::u16string_view name, uint32_t number) { Put(name, kValueDword, DwordBytes(number)); }

void MemoryTable::PutText(std::u16string_view name, std::u16string_view text, uint32_t type) {
  Put(name, type, TextBytes(text));
}

std::string DwordBytes(uint32_t number) {
  // Lowest byte first: 0x12345678 becomes 78 56 34 12.
  return {(char)(number & 0xFF), (char)((number >> 8) & 0xFF), (char)((number >> 16) & 0xFF), (char)(number >> 24)};
}

std::string TextBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back((char)(unit & 0xFF));
    bytes.push_back((char)(unit >> 8));
  }
  return bytes;
}
