#include "support/format.h"

#include <charconv>

#include "platform/files.h"
#include "support/text.h"

namespace {

constexpr double kMebibyte = 1048576.0;
constexpr double kGibibyte = 1073741824.0;

// std::to_chars never looks at the locale, unlike printf's "%f".
std::u16string Fixed(double value, int decimals, const char* unit) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return AsciiToWide(std::string_view(buffer, (size_t)(result.ptr - buffer))) + AsciiToWide(unit);
}

}  // namespace

std::u16string FormatTransferSize(int64_t bytes) {
  if (bytes < (int64_t)1073741824) return Fixed((double)bytes / kMebibyte, 1, " MB");
  return Fixed((double)bytes / kGibibyte, 2, " GB");
}

std::u16string FormatGigabytes(uint64_t bytes) { return Fixed((double)bytes / kGibibyte, 1, " GB"); }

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
