#include "support/format.h"

#include <charconv>

#include "platform/files.h"
#include "support/text.h"

namespace {

constexpr uint64_t kMebibyte = 1048576;
constexpr uint64_t kGibibyte = 1073741824;

// magnitude / divisor with `decimals` digits after a point, rounded to nearest with ties to even,
// as printf's "%.Nf" rounds the exact quotient. Integers only: the 32-bit build's x87 arithmetic
// must not print another text than the 64-bit builds for the same count, and no locale is looked
// at. divisor is at most 2^30 and decimals at most 2, so no step overflows.
std::u16string Fixed(bool negative, uint64_t magnitude, uint64_t divisor, int decimals, const char* unit) {
  uint64_t scale = decimals == 2 ? 100 : 10;
  uint64_t whole = magnitude / divisor;
  uint64_t part = (magnitude % divisor) * scale;
  uint64_t scaled = whole * scale + part / divisor;
  uint64_t rest = part % divisor;
  if (rest * 2 > divisor || (rest * 2 == divisor && scaled % 2 == 1)) ++scaled;

  std::string text = negative ? "-" : "";
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, scaled / scale);
  text.append(buffer, result.ptr);
  text.push_back('.');
  uint64_t fraction = scaled % scale;
  if (decimals == 2 && fraction < 10) text.push_back('0');
  result = std::to_chars(buffer, buffer + sizeof buffer, fraction);
  text.append(buffer, result.ptr);
  return AsciiToWide(text) + AsciiToWide(unit);
}

}  // namespace

std::u16string FormatTransferSize(int64_t bytes) {
  bool negative = bytes < 0;
  uint64_t magnitude = negative ? 0 - (uint64_t)bytes : (uint64_t)bytes;
  if (bytes < (int64_t)kGibibyte) return Fixed(negative, magnitude, kMebibyte, 1, " MB");
  return Fixed(false, magnitude, kGibibyte, 2, " GB");
}

std::u16string FormatGigabytes(uint64_t bytes) { return Fixed(false, bytes, kGibibyte, 1, " GB"); }

std::u16string FormatInteger(int64_t value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return AsciiToWide(std::string_view(buffer, (size_t)(result.ptr - buffer)));
}

std::u16string WindowsErrorText(uint32_t code) {
  std::u16string text = platform::SystemErrorText(code);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  return text + u" (" + FormatInteger(code) + u")";
}
