// The small JSON reader for the server's two documents: strict about structure (no trailing
// commas, no comments, only white space after the value), lenient about tokens, never nested
// deeper than kMaxJsonDepth and never holding more than kMaxJsonValues values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class JsonKind : int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct JsonMember;

struct JsonValue {
  JsonKind kind = JsonKind::Null;
  bool boolValue = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> elements;
  std::vector<JsonMember> members;  // document order; duplicate keys kept

  // The first member with exactly this key, or null when absent or not an object.
  const JsonValue* FindMember(const char* key) const;
  // A number member truncated toward zero; 0 when missing or of another kind.
  int64_t GetInteger(const char* key) const;
  // This value read as GetInteger reads a member: a number truncated toward zero, else 0.
  int64_t AsInteger() const;
  // A copy of a string member; empty when missing or of another kind.
  std::string GetString(const char* key) const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

constexpr int32_t kMaxJsonDepth = 64;
// Values of one document, counting every element, member value and the root. A manifest of 28,000
// files holds about 140,000. The cap is what keeps a document that fits the 64 MiB download cap
// within a 32-bit address space: "[0,0,0,...]" of 60 MB would be tens of millions of nodes, more
// memory than the process has. At the cap the nodes take under 150 MB on the 32-bit build (88
// bytes a member, a list regrown beside its old copy), besides the text and the strings' bytes.
constexpr int32_t kMaxJsonValues = 1048576;

// True when one value was read and only white space follows it. False also for a document past
// the caps, and when memory ran out while the tree grew: the reader never throws. On false the
// output may hold a partial tree, which the caller discards.
bool ParseDocument(const char* data, size_t length, JsonValue* out);

// A document read without its tree, value by value, by a reader that keeps only what it needs
// (the manifest's, records/manifest_reader.h). The functions below are the ones ParseDocument is
// made of, so a walk gives the same verdict as the tree on every text: the same token rules, and
// the same caps counted the same way. Each reads one whole value at the cursor; a false abandons
// the document.
struct JsonCursor {
  const char* cursor;
  const char* end;
  int32_t depth = 0;   // values open, up to kMaxJsonDepth
  int32_t values = 0;  // values begun, up to kMaxJsonValues
};

// The first byte of the next value, after white space; '\0' at the end of the text.
char PeekJson(JsonCursor& r);
// A value of any kind, into out (a new node); when out is null, checked and passed over, keeping
// nothing.
bool ReadJsonValue(JsonCursor& r, JsonValue* out);
// Called with each member's key and the cursor at its value, which it reads with one of these
// functions (the key may be moved from). False stops the walk and fails the document.
using JsonMemberReader = bool (*)(void* context, JsonCursor& r, std::string& key);
// Called with the cursor at each element, which it reads like a member's value.
using JsonElementReader = bool (*)(void* context, JsonCursor& r);
// An object or an array handed out member by member or element by element; false also when the
// value at the cursor is of another kind.
bool ReadJsonObject(JsonCursor& r, JsonMemberReader member, void* context);
bool ReadJsonArray(JsonCursor& r, JsonElementReader element, void* context);
// True when nothing but white space is left: the end of a document.
bool AtJsonEnd(JsonCursor& r);
