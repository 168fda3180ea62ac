#include "net/access_token.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kTokenLength = sizeof(CORVANE_ACCESS_TOKEN) - 1;

// A byte stream from a fixed linear congruential generator; the same stream scrambles at compile
// time and unscrambles at run time.
constexpr uint8_t KeyByte(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return static_cast<uint8_t>(*state >> 24);
}

// consteval: the plain literal exists only inside the compiler, never in the program's data.
consteval std::array<uint8_t, kTokenLength> Scramble() {
  constexpr char plain[] = CORVANE_ACCESS_TOKEN;
  std::array<uint8_t, kTokenLength> out{};
  uint32_t state = 0x5EED1234u;
  for (size_t i = 0; i < kTokenLength; ++i) out[i] = static_cast<uint8_t>(plain[i]) ^ KeyByte(&state);
  return out;
}

constexpr std::array<uint8_t, kTokenLength> kScrambledToken = Scramble();

}  // namespace

std::string AccessToken() {
  std::string token(kTokenLength, '\0');
  uint32_t state = 0x5EED1234u;
  for (size_t i = 0; i < kTokenLength; ++i) token[i] = static_cast<char>(kScrambledToken[i] ^ KeyByte(&state));
  return token;
}
