/*
 * Builds display text without printf or a locale: FillForm puts values into the %s and %d places
 * of a form, and the size functions print byte counts through Fixed. One template serves wide and
 * narrow forms, converting text values to the form's own encoding. How a value looks depends on
 * its kind and not on the directive's letter, so a number given to %s still prints as digits.
 */
#include "support/format.h"

#include <algorithm>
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
  // A tie goes to the even digit: 1310720 bytes are 1.25 MB, where scaled is 12 and stays, giving
  // 1.2; for 1.75 MB it is 17 and becomes 18, giving 1.8.
  if (rest * 2 > divisor || (rest * 2 == divisor && scaled % 2 == 1)) ++scaled;

  std::string text = negative ? "-" : "";
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, scaled / scale);
  text.append(buffer, result.ptr);
  text.push_back('.');
  uint64_t fraction = scaled % scale;
  // Without this zero 1.05 would read as 1.5.
  if (decimals == 2 && fraction < 10) text.push_back('0');
  result = std::to_chars(buffer, buffer + sizeof buffer, fraction);
  text.append(buffer, result.ptr);
  return AsciiToWide(text) + AsciiToWide(unit);
}

constexpr size_t kMaxWidth = 4096;

void AppendText(std::u16string* out, const FormatArg& value) {
  if (value.kind == FormatArg::Kind::Wide) out->append(value.wide);
  else out->append(Utf8ToWide(value.narrow));
}

void AppendText(std::string* out, const FormatArg& value) {
  if (value.kind == FormatArg::Kind::Narrow) out->append(value.narrow);
  else out->append(WideToUtf8(value.wide));
}

// The value as the directive shows it: its text, or its digits.
template <typename Char>
std::basic_string<Char> ValueText(const FormatArg& value) {
  std::basic_string<Char> text;
  if (value.kind == FormatArg::Kind::Wide || value.kind == FormatArg::Kind::Narrow) {
    AppendText(&text, value);
    return text;
  }
  char buffer[32];
  // The Unsigned kind is cast back before printing, so large values show no minus sign.
  auto result = value.kind == FormatArg::Kind::Signed
                    ? std::to_chars(buffer, buffer + sizeof buffer, value.number)
                    : std::to_chars(buffer, buffer + sizeof buffer, (uint64_t)value.number);
  for (const char* c = buffer; c != result.ptr; ++c) text.push_back((Char)*c);
  return text;
}

// Values are used up in order; a directive with none left is copied unchanged, and surplus values
// are ignored. "%02dm" with 5 gives "05m".
template <typename Char>
std::basic_string<Char> Fill(std::basic_string_view<Char> form, std::span<const FormatArg> values) {
  std::basic_string<Char> out;
  auto next = values.begin();
  size_t i = 0;
  while (i < form.size()) {
    if (form[i] != '%') {
      out.push_back(form[i++]);
      continue;
    }
    size_t start = i++;
    if (i < form.size() && form[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    bool left = i < form.size() && form[i] == '-';
    if (left) ++i;
    bool zeros = i < form.size() && form[i] == '0';
    if (zeros) ++i;
    size_t width = 0;
    for (; i < form.size() && form[i] >= '0' && form[i] <= '9'; ++i) {
      // Capped after each digit, so a long width can neither overflow nor ask for huge padding.
      width = std::min(width * 10 + (size_t)(form[i] - '0'), kMaxWidth);
    }
    bool known = i < form.size() && (form[i] == 's' || form[i] == 'd');
    // An unknown directive uses up no value, so the next known one still gets it; "%5x" comes out
    // as written.
    if (!known || next == values.end()) {
      // Written as it stands; an unknown letter is an ordinary character of the text.
      if (known) ++i;
      out.append(form.substr(start, i - start));
      continue;
    }
    ++i;
    const FormatArg& value = *next++;
    std::basic_string<Char> text = ValueText<Char>(value);
    if (text.size() < width) {
      size_t pad = width - text.size();
      bool isNumber = value.kind == FormatArg::Kind::Signed || value.kind == FormatArg::Kind::Unsigned;
      if (left) {
        text.append(pad, ' ');
      } else if (zeros && isNumber) {
        // Zeros go behind the minus sign: -5 in "%04d" becomes "-005".
        text.insert(text.front() == '-' ? 1 : 0, pad, '0');
      } else {
        text.insert(0, pad, ' ');
      }
    }
    out.append(text);
  }
  return out;
}

}  // namespace

std::u16string FillForm(std::u16string_view form, std::span<const FormatArg> values) {
  return Fill(form, values);
}

std::string FillForm(std::string_view form, std::span<const FormatArg> values) { return Fill(form, values); }

// Counts below 1 GiB, negative ones included, print as MB with one decimal, the rest as GB with
// two: 52428800 gives "50.0 MB", 1073741824 gives "1.00 GB".
std::u16string FormatTransferSize(int64_t bytes) {
  bool negative = bytes < 0;
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  uint64_t magnitude = negative ? 0 - (uint64_t)bytes : (uint64_t)bytes;
  if (bytes < (int64_t)kGibibyte) return Fixed(negative, magnitude, kMebibyte, 1, " MB");
  return Fixed(false, magnitude, kGibibyte, 2, " GB");
}

std::u16string FormatGigabytes(uint64_t bytes) { return Fixed(false, bytes, kGibibyte, 1, " GB"); }

std::u16string FormatMegabytes(uint64_t bytes) { return Fixed(false, bytes, kMebibyte, 1, ""); }

std::u16string FormatInteger(int64_t value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return AsciiToWide(std::string_view(buffer, (size_t)(result.ptr - buffer)));
}

// Line ends and spaces are trimmed from the system's sentence so that the code can follow on the
// same line, as " (5)".
std::u16string SystemErrorText(uint32_t code) {
  std::u16string text = platform::SystemErrorSentence(code);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  return text + u" (" + FormatInteger(code) + u")";
}

// Call it straight after the failure, as a later system call can replace the code.
std::u16string LastSystemErrorText() { return SystemErrorText(platform::LastErrorCode()); }
