#include "support/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/utf8_encode.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipSpace(JsonCursor& r) {
  while (r.cursor < r.end && IsSpace(*r.cursor)) ++r.cursor;
}

bool Remains(const JsonCursor& r, const char* literal, size_t n) {
  return (size_t)(r.end - r.cursor) >= n && memcmp(r.cursor, literal, n) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex4(JsonCursor& r, uint32_t* value) {
  if (r.end - r.cursor < 4) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int h = HexValue(r.cursor[i]);
    if (h < 0) return false;
    v = v * 16 + (uint32_t)h;
  }
  r.cursor += 4;
  *value = v;
  return true;
}

// Strings are checked whole even when out is null: a value passed over fails where a kept one
// would.
bool ParseUnicodeEscape(JsonCursor& r, std::string* out) {
  uint32_t v;
  if (!ReadHex4(r, &v)) return false;
  uint32_t cp = v;
  if (v >= 0xD800 && v <= 0xDBFF && r.end - r.cursor >= 6 && r.cursor[0] == '\\' && r.cursor[1] == 'u') {
    r.cursor += 2;
    uint32_t w;
    if (!ReadHex4(r, &w)) return false;
    // The second unit is taken as given, unchecked: a document with a broken pair still reads.
    cp = (v - 0xD800) * 1024 + (w - 0xDC00) + 0x10000;
  }
  if (out) AppendUtf8(*out, cp);
  return true;
}

bool ParseString(JsonCursor& r, std::string* out) {
  if (r.cursor >= r.end || *r.cursor != '"') return false;
  ++r.cursor;
  if (out) out->clear();
  for (;;) {
    const char* run = r.cursor;
    while (r.cursor < r.end && *r.cursor != '"' && *r.cursor != '\\') ++r.cursor;
    if (out) out->append(run, (size_t)(r.cursor - run));
    if (r.cursor >= r.end) return false;
    if (*r.cursor == '"') {
      ++r.cursor;
      return true;
    }
    ++r.cursor;  // the backslash
    if (r.cursor >= r.end) return false;
    char c = *r.cursor++;
    char plain;
    switch (c) {
      case '"': plain = '"'; break;
      case '/': plain = '/'; break;
      case '\\': plain = '\\'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u':
        if (!ParseUnicodeEscape(r, out)) return false;
        continue;
      default: return false;
    }
    if (out) out->push_back(plain);
  }
}

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

// strtod's reading of the token, without strtod's dependence on the process locale.
double ConvertNumber(const char* text, size_t length) {
  const char* p = text;
  const char* end = text + length;
  if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '+' && *(p + 1) != '-') ++p;
  double value = 0;
  auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // strtod gives ±HUGE_VAL on overflow and a (signed) zero on underflow.
    bool negative = *p == '-';
    const char* e = p;
    while (e < end && *e != 'e' && *e != 'E') ++e;
    bool tiny = e < end && e + 1 < end && e[1] == '-';
    return tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
  }
  if (result.ec != std::errc()) return 0;
  return value;
}

bool ParseNumber(JsonCursor& r, JsonValue* out) {
  char buffer[64];
  size_t n = 0;
  while (n < 63 && r.cursor < r.end && IsNumberByte(*r.cursor)) buffer[n++] = *r.cursor++;
  if (n == 0) return false;
  buffer[n] = '\0';
  if (out) {
    out->kind = JsonKind::Number;
    out->number = ConvertNumber(buffer, n);
  }
  return true;
}

// Counts a value against the caps and finds its first byte. The depth goes back down when the
// value is done (LeaveValue); after a failure nothing more is read, so it is left as it is.
bool EnterValue(JsonCursor& r) {
  if (++r.depth > kMaxJsonDepth || ++r.values > kMaxJsonValues) return false;
  SkipSpace(r);
  return r.cursor < r.end;
}

void LeaveValue(JsonCursor& r) { --r.depth; }

// The members of the object whose brace is at the cursor.
bool WalkObject(JsonCursor& r, JsonMemberReader member, void* context) {
  ++r.cursor;
  SkipSpace(r);
  if (r.cursor < r.end && *r.cursor == '}') {
    ++r.cursor;
    return true;
  }
  std::string key;
  for (;;) {
    SkipSpace(r);
    if (!ParseString(r, &key)) return false;
    SkipSpace(r);
    if (r.cursor >= r.end || *r.cursor != ':') return false;
    ++r.cursor;
    if (!member(context, r, key)) return false;
    SkipSpace(r);
    if (r.cursor >= r.end) return false;
    char c = *r.cursor++;
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

// The elements of the array whose bracket is at the cursor.
bool WalkArray(JsonCursor& r, JsonElementReader element, void* context) {
  ++r.cursor;
  SkipSpace(r);
  if (r.cursor < r.end && *r.cursor == ']') {
    ++r.cursor;
    return true;
  }
  for (;;) {
    if (!element(context, r)) return false;
    SkipSpace(r);
    if (r.cursor >= r.end) return false;
    char c = *r.cursor++;
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

bool TreeMember(void* context, JsonCursor& r, std::string& key) {
  auto& members = static_cast<JsonValue*>(context)->members;
  members.push_back(JsonMember{std::move(key), JsonValue()});
  return ReadJsonValue(r, &members.back().value);
}

bool TreeElement(void* context, JsonCursor& r) {
  auto& elements = static_cast<JsonValue*>(context)->elements;
  elements.emplace_back();
  return ReadJsonValue(r, &elements.back());
}

bool PassMember(void*, JsonCursor& r, std::string&) { return ReadJsonValue(r, nullptr); }

bool PassElement(void*, JsonCursor& r) { return ReadJsonValue(r, nullptr); }

}  // namespace

char PeekJson(JsonCursor& r) {
  SkipSpace(r);
  return r.cursor < r.end ? *r.cursor : '\0';
}

bool ReadJsonValue(JsonCursor& r, JsonValue* out) {
  if (!EnterValue(r)) return false;
  bool ok;
  char c = *r.cursor;
  if (c == '{') {
    if (out) out->kind = JsonKind::Object;
    ok = out ? WalkObject(r, TreeMember, out) : WalkObject(r, PassMember, nullptr);
  } else if (c == '[') {
    if (out) out->kind = JsonKind::Array;
    ok = out ? WalkArray(r, TreeElement, out) : WalkArray(r, PassElement, nullptr);
  } else if (c == '"') {
    if (out) out->kind = JsonKind::String;
    ok = ParseString(r, out ? &out->text : nullptr);
  } else if (Remains(r, "true", 4)) {
    if (out) {
      out->kind = JsonKind::Bool;
      out->boolValue = true;
    }
    r.cursor += 4;
    ok = true;
  } else if (Remains(r, "false", 5)) {
    if (out) out->kind = JsonKind::Bool;
    r.cursor += 5;
    ok = true;
  } else if (Remains(r, "null", 4)) {
    r.cursor += 4;
    ok = true;
  } else {
    ok = ParseNumber(r, out);
  }
  LeaveValue(r);
  return ok;
}

bool ReadJsonObject(JsonCursor& r, JsonMemberReader member, void* context) {
  if (!EnterValue(r) || *r.cursor != '{') return false;
  bool ok = WalkObject(r, member, context);
  LeaveValue(r);
  return ok;
}

bool ReadJsonArray(JsonCursor& r, JsonElementReader element, void* context) {
  if (!EnterValue(r) || *r.cursor != '[') return false;
  bool ok = WalkArray(r, element, context);
  LeaveValue(r);
  return ok;
}

bool AtJsonEnd(JsonCursor& r) {
  SkipSpace(r);
  return r.cursor == r.end;
}

const JsonValue* JsonValue::FindMember(const char* key) const {
  if (kind != JsonKind::Object) return nullptr;
  size_t length = strlen(key);
  for (const auto& member : members) {
    if (member.key.size() == length && memcmp(member.key.data(), key, length) == 0) return &member.value;
  }
  return nullptr;
}

int64_t JsonValue::GetInteger(const char* key) const {
  const JsonValue* v = FindMember(key);
  return v ? v->AsInteger() : 0;
}

int64_t JsonValue::AsInteger() const {
  if (kind != JsonKind::Number) return 0;
  double d = number;
  // Out-of-range values are not expected; clamp them rather than invoke undefined behaviour.
  if (!(d == d)) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return (int64_t)d;
}

std::string JsonValue::GetString(const char* key) const {
  const JsonValue* v = FindMember(key);
  if (!v || v->kind != JsonKind::String) return std::string();
  return v->text;
}

bool ParseDocument(const char* data, size_t length, JsonValue* out) {
  JsonCursor r{data, data + length};
  // Within the caps a document fits the address space; a process short of memory for other
  // reasons still gets an answer instead of an exception on a thread that cannot take one.
  try {
    if (!ReadJsonValue(r, out)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return AtJsonEnd(r);
}
