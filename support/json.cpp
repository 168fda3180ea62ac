#include "support/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/utf8_encode.h"

namespace {

struct JsonReader {
  const char* cursor;
  const char* end;
  int32_t depth;
  int32_t values;  // parsed or begun, up to kMaxJsonValues
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipSpace(JsonReader& r) {
  while (r.cursor < r.end && IsSpace(*r.cursor)) ++r.cursor;
}

bool Remains(const JsonReader& r, const char* literal, size_t n) {
  return (size_t)(r.end - r.cursor) >= n && memcmp(r.cursor, literal, n) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex4(JsonReader& r, uint32_t* value) {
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

bool ParseUnicodeEscape(JsonReader& r, std::string& out) {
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
  AppendUtf8(out, cp);
  return true;
}

bool ParseString(JsonReader& r, std::string& out) {
  if (r.cursor >= r.end || *r.cursor != '"') return false;
  ++r.cursor;
  out.clear();
  for (;;) {
    const char* run = r.cursor;
    while (r.cursor < r.end && *r.cursor != '"' && *r.cursor != '\\') ++r.cursor;
    out.append(run, (size_t)(r.cursor - run));
    if (r.cursor >= r.end) return false;
    if (*r.cursor == '"') {
      ++r.cursor;
      return true;
    }
    ++r.cursor;  // the backslash
    if (r.cursor >= r.end) return false;
    char c = *r.cursor++;
    switch (c) {
      case '"': out.push_back('"'); break;
      case '/': out.push_back('/'); break;
      case '\\': out.push_back('\\'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u':
        if (!ParseUnicodeEscape(r, out)) return false;
        break;
      default: return false;
    }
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

bool ParseNumber(JsonReader& r, JsonValue& out) {
  char buffer[64];
  size_t n = 0;
  while (n < 63 && r.cursor < r.end && IsNumberByte(*r.cursor)) buffer[n++] = *r.cursor++;
  if (n == 0) return false;
  buffer[n] = '\0';
  out.kind = JsonKind::Number;
  out.number = ConvertNumber(buffer, n);
  return true;
}

bool ParseValue(JsonReader& r, JsonValue& out);

bool ParseObject(JsonReader& r, JsonValue& out) {
  out.kind = JsonKind::Object;
  ++r.cursor;
  SkipSpace(r);
  if (r.cursor < r.end && *r.cursor == '}') {
    ++r.cursor;
    return true;
  }
  for (;;) {
    SkipSpace(r);
    std::string key;
    if (!ParseString(r, key)) return false;
    SkipSpace(r);
    if (r.cursor >= r.end || *r.cursor != ':') return false;
    ++r.cursor;
    out.members.push_back(JsonMember{std::move(key), JsonValue()});
    if (!ParseValue(r, out.members.back().value)) return false;
    SkipSpace(r);
    if (r.cursor >= r.end) return false;
    char c = *r.cursor++;
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

bool ParseArray(JsonReader& r, JsonValue& out) {
  out.kind = JsonKind::Array;
  ++r.cursor;
  SkipSpace(r);
  if (r.cursor < r.end && *r.cursor == ']') {
    ++r.cursor;
    return true;
  }
  for (;;) {
    out.elements.emplace_back();
    if (!ParseValue(r, out.elements.back())) return false;
    SkipSpace(r);
    if (r.cursor >= r.end) return false;
    char c = *r.cursor++;
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

bool ParseValue(JsonReader& r, JsonValue& out) {
  if (++r.depth > kMaxJsonDepth || ++r.values > kMaxJsonValues) return false;
  SkipSpace(r);
  if (r.cursor >= r.end) return false;
  bool ok;
  char c = *r.cursor;
  if (c == '{') {
    ok = ParseObject(r, out);
  } else if (c == '[') {
    ok = ParseArray(r, out);
  } else if (c == '"') {
    out.kind = JsonKind::String;
    ok = ParseString(r, out.text);
  } else if (Remains(r, "true", 4)) {
    out.kind = JsonKind::Bool;
    out.boolValue = true;
    r.cursor += 4;
    ok = true;
  } else if (Remains(r, "false", 5)) {
    out.kind = JsonKind::Bool;
    r.cursor += 5;
    ok = true;
  } else if (Remains(r, "null", 4)) {
    r.cursor += 4;
    ok = true;
  } else {
    ok = ParseNumber(r, out);
  }
  --r.depth;
  return ok;
}

}  // namespace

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
  if (!v || v->kind != JsonKind::Number) return 0;
  double d = v->number;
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
  JsonReader r{data, data + length, 0, 0};
  // Within the caps a document fits the address space; a process short of memory for other
  // reasons still gets an answer instead of an exception on a thread that cannot take one.
  try {
    if (!ParseValue(r, *out)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  SkipSpace(r);
  return r.cursor == r.end;
}
