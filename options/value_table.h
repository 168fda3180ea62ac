// The game keeps its settings as named, typed values under one key. The rules that read and
// write them (options/game_settings.h) talk to that key only through this small table (open the
// key for reading, create it for writing, query a value into a buffer, set a value), so the same
// rules run against the Windows registry and against an in-memory table in the tests.
//
// Nothing stands in for the registry on Linux: the registry, like the dialog that is its only
// user, exists only on Windows, so the Linux build has neither and no imitation of them. The rules
// are tested on both targets through tests/helpers/memory_table.h, which behaves as the registry
// does for what they use and records the order of writes, which the real registry does not show.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

// Value types, numbered as the registry numbers them so that a table can hand them through as
// they are. Any other number is a type the rules do not take.
enum : uint32_t {
  kValueText = 1,        // UTF-16 text, normally ending in a zero code unit
  kValueExpandText = 2,  // text with %VARIABLES%; the game never writes it
  kValueBinary = 3,
  kValueDword = 4,  // 32-bit little-endian integer
};

// One open key; closed when destroyed.
class ValueKey {
 public:
  virtual ~ValueKey() = default;
  // Copies the named value's bytes into buffer and gives its type and byte count. False when the
  // value is missing or holds more than capacity bytes; the buffer's contents are then unspecified.
  virtual bool Query(std::u16string_view name, void* buffer, uint32_t capacity, uint32_t* type,
                     uint32_t* size) = 0;
  // Creates or replaces the value. False when it could not be written.
  virtual bool Set(std::u16string_view name, uint32_t type, const void* data, uint32_t size) = 0;
};

// Where the key lives.
class ValueTable {
 public:
  virtual ~ValueTable() = default;
  // Null when the key does not exist or cannot be read.
  virtual std::unique_ptr<ValueKey> OpenForReading() = 0;
  // Creates the key when it is missing. Null when it can be neither created nor opened for writing.
  virtual std::unique_ptr<ValueKey> OpenForWriting() = 0;
};
