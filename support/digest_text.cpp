/*
 * Writes bytes as hex through a digit table: 0xAF becomes "af", and no bytes give an empty text.
 */
#include "support/digest_text.h"

std::string DigestToHex(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}
