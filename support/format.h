// Texts shown to the player for sizes, counters and system errors, and the one way a message is
// filled in: a whole form from a messages header, with %s and %d. Always a decimal point,
// whatever the user's locale.
#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// "%.1f MB" below 1 GiB (negative counts included), "%.2f GB" from 1 GiB on.
std::u16string FormatTransferSize(int64_t bytes);
// "%.1f GB", also for small counts.
std::u16string FormatGigabytes(uint64_t bytes);
// "%.1f" of the count in MiB, no unit.
std::u16string FormatMegabytes(uint64_t bytes);
std::u16string FormatInteger(int64_t value);
// The system's sentence for the code, its line end trimmed, then " (code)".
std::u16string SystemErrorText(uint32_t code);
// SystemErrorText of the last failed system call (platform::LastErrorCode).
std::u16string LastSystemErrorText();

// One value for a form: a text in either encoding (converted to the form's) or a whole number.
// It only points at a text, which must outlive the call that fills the form.
struct FormatArg {
  enum class Kind { Wide, Narrow, Signed, Unsigned };

  FormatArg(std::u16string_view text) : kind(Kind::Wide), wide(text) {}
  FormatArg(const std::u16string& text) : kind(Kind::Wide), wide(text) {}
  FormatArg(const char16_t* text) : kind(Kind::Wide), wide(text) {}
  FormatArg(std::string_view text) : kind(Kind::Narrow), narrow(text) {}
  FormatArg(const std::string& text) : kind(Kind::Narrow), narrow(text) {}
  FormatArg(const char* text) : kind(Kind::Narrow), narrow(text) {}
  template <std::signed_integral T>
  FormatArg(T value) : kind(Kind::Signed), number((int64_t)value) {}
  template <std::unsigned_integral T>
  FormatArg(T value) : kind(Kind::Unsigned), number((int64_t)(uint64_t)value) {}

  Kind kind;
  std::u16string_view wide;
  std::string_view narrow;
  int64_t number = 0;  // an unsigned value keeps its bits
};

// Fills form, a constant of a messages header (never a text from outside). "%s" and "%d" take the
// next value, whatever it is: a text as it is, a number in decimal. Between the percent sign and
// the letter, "-" pads on the right instead of the left, "0" pads a number with zeros after its
// sign, and digits give the least width (in code units). "%%" is one percent sign. A directive
// left without a value, and any other percent sequence, stays in the text as written, so a
// mistake shows in the text instead of reading past the values; values left over are ignored.
std::u16string FillForm(std::u16string_view form, std::span<const FormatArg> values);
std::string FillForm(std::string_view form, std::span<const FormatArg> values);

template <typename... Values>
std::u16string FormatText(std::u16string_view form, const Values&... values) {
  const std::array<FormatArg, sizeof...(Values)> list{FormatArg(values)...};
  return FillForm(form, list);
}
template <typename... Values>
std::string FormatText(std::string_view form, const Values&... values) {
  const std::array<FormatArg, sizeof...(Values)> list{FormatArg(values)...};
  return FillForm(form, list);
}
