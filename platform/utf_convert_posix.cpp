/*
 * Decodes and encodes by hand, bounded by length alone, so a zero byte is an ordinary character.
 * Towards UTF-16, DecodeOne takes one sequence at a time, and where it returns 0 one byte becomes
 * U+FFFD. Towards UTF-8, surrogate pairs are joined and a lone surrogate is replaced before
 * AppendUtf8, which would encode it as it stands.
 */
#include "platform/utf_convert.h"

#include <cstdint>

#include "platform/utf8_encode.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back((char16_t)cp);
    return;
  }
  // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
  // 0xDE00.
  cp -= 0x10000;
  out.push_back((char16_t)(0xD800 + (cp >> 10)));
  out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
}

// Length of a well-formed sequence starting at p, or 0 when the lead byte starts none. Follows
// the Unicode "maximal subpart" rule that Windows applies: each bad byte becomes one U+FFFD.
size_t DecodeOne(const unsigned char* p, size_t left, char32_t* cp) {
  unsigned char b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  size_t need;
  char32_t value;
  // These bounds narrow the second byte only: after E0 or F0 they refuse overlong forms, after ED
  // surrogates, after F4 values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, value = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut short by the end of the input is not read past it.
  if (left < need + 1) return 0;
  for (size_t i = 1; i <= need; ++i) {
    unsigned char c = p[i];
    if (c < lo || c > hi) return 0;
    lo = 0x80, hi = 0xBF;
    value = (value << 6) | (c & 0x3F);
  }
  *cp = value;
  return need + 1;
}

}  // namespace

std::u16string Utf8ToUtf16(const char* data, size_t length) {
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes.
  out.reserve(length);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < length) {
    char32_t cp;
    size_t n = DecodeOne(p + i, length - i, &cp);
    if (n == 0) {
      out.push_back((char16_t)kReplacement);
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += n;
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* data, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    char32_t cp = data[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (data[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace platform
