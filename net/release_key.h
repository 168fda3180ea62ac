// The key that signs releases: a point of the P-256 curve, written as the build setting
// CORVANE_RELEASE_PUBLIC_KEY and `corvane update --release-key` take it, 130 hex digits of the
// uncompressed point ("04", X, Y). The form is read at compile time as well (IsReleaseKeyText), so
// that a mistyped key in the build setting stops the build instead of making a launcher that
// refuses every release.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kReleaseKeyBytes = 65;
inline constexpr size_t kReleaseKeyTextLength = 2 * kReleaseKeyBytes;

struct ReleaseKey {
  bool present = false;  // false: no key, signatures are not required
  std::array<uint8_t, kReleaseKeyBytes> point{};
};

namespace release_key_detail {

// Numbers below 2^256 as eight 32-bit words, least significant first. Only what the curve check
// needs; the signatures themselves are mbedTLS's.
struct U256 {
  uint32_t w[8]{};
};

constexpr U256 kP256Prime{{0xffffffff, 0xffffffff, 0xffffffff, 0x00000000, 0x00000000, 0x00000000, 0x00000001,
                           0xffffffff}};
constexpr U256 kP256B{{0x27d2604b, 0x3bce3c3e, 0xcc53b0f6, 0x651d06b0, 0x769886bc, 0xb3ebbd55, 0xaa3a93e7,
                       0x5ac635d8}};

constexpr bool Below(const U256& a, const U256& b) {
  for (int i = 7; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  }
  return false;
}

// a - b, ignoring the borrow out of the top word.
constexpr U256 Subtract(const U256& a, const U256& b) {
  U256 r;
  uint64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t d = (uint64_t)a.w[i] - b.w[i] - borrow;
    r.w[i] = (uint32_t)d;
    borrow = (d >> 63) & 1;
  }
  return r;
}

// (a + b) mod p for a, b below p.
constexpr U256 AddMod(const U256& a, const U256& b) {
  U256 r;
  uint64_t carry = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t s = (uint64_t)a.w[i] + b.w[i] + carry;
    r.w[i] = (uint32_t)s;
    carry = s >> 32;
  }
  if (carry || !Below(r, kP256Prime)) r = Subtract(r, kP256Prime);
  return r;
}

constexpr U256 SubMod(const U256& a, const U256& b) {
  if (!Below(a, b)) return Subtract(a, b);
  return AddMod(a, Subtract(kP256Prime, b));
}

// (a * b) mod p by doubling and adding, one bit of b at a time: slow, but it runs only at compile
// time and in the tests.
constexpr U256 MulMod(const U256& a, const U256& b) {
  U256 r;
  for (int bit = 255; bit >= 0; --bit) {
    r = AddMod(r, r);
    if ((b.w[bit / 32] >> (bit % 32)) & 1) r = AddMod(r, a);
  }
  return r;
}

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 64 hex digits, most significant first.
constexpr U256 ReadCoordinate(std::string_view hex) {
  U256 r;
  for (size_t i = 0; i < 64; ++i) {
    size_t word = 7 - i / 8;
    r.w[word] = (r.w[word] << 4) | (uint32_t)HexDigit(hex[i]);
  }
  return r;
}

}  // namespace release_key_detail

// True for 130 hex digits (either letter case) that spell an uncompressed point of P-256:
// "04", then X and Y below the field's prime with y² = x³ - 3x + b.
constexpr bool IsReleaseKeyText(std::string_view text) {
  using namespace release_key_detail;
  if (text.size() != kReleaseKeyTextLength || text[0] != '0' || text[1] != '4') return false;
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  U256 x = ReadCoordinate(text.substr(2, 64));
  U256 y = ReadCoordinate(text.substr(66, 64));
  if (!Below(x, kP256Prime) || !Below(y, kP256Prime)) return false;
  U256 x3 = MulMod(MulMod(x, x), x);
  U256 threeX = AddMod(AddMod(x, x), x);
  U256 right = AddMod(SubMod(x3, threeX), kP256B);
  U256 left = MulMod(y, y);
  for (int i = 0; i < 8; ++i) {
    if (left.w[i] != right.w[i]) return false;
  }
  return true;
}

// The key spelled by a text for which IsReleaseKeyText holds.
constexpr ReleaseKey ReleaseKeyFromText(std::string_view text) {
  using release_key_detail::HexDigit;
  ReleaseKey key;
  key.present = true;
  for (size_t i = 0; i < kReleaseKeyBytes; ++i) {
    key.point[i] = (uint8_t)(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
  }
  return key;
}

// The key in the text, white space around it ignored (a key file may end in a line feed). False,
// with *out untouched, unless IsReleaseKeyText holds and mbedTLS takes the point as a public key.
bool ParseReleaseKeyText(std::string_view text, ReleaseKey* out);

// The key as 130 lowercase hex digits, the form the build setting and --release-key take.
std::string ReleaseKeyText(const ReleaseKey& key);

// True when signature is the DER ECDSA signature (SHA-256) of exactly these bytes by this key;
// false for no key, another key, other bytes, a truncated or padded signature.
bool VerifyReleaseSignature(const ReleaseKey& key, std::string_view data, std::string_view signature);

// The key the build carries (present = false when CORVANE_RELEASE_PUBLIC_KEY is empty). Defined
// alone in net/built_in_release_key.cpp, so that a test launcher links its own definition.
extern const ReleaseKey BuiltInReleaseKey;
