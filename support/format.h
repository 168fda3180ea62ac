// Texts shown to the player for sizes, counters and system errors. Always a decimal point,
// whatever the user's locale.
#pragma once
#include <cstdint>
#include <string>

// "%.1f MB" below 1 GiB (negative counts included), "%.2f GB" from 1 GiB on.
std::u16string FormatTransferSize(int64_t bytes);
// "%.1f GB", also for small counts.
std::u16string FormatGigabytes(uint64_t bytes);
std::u16string FormatInteger(int64_t value);
// The system's sentence for the code, its line end trimmed, then " (code)".
std::u16string WindowsErrorText(uint32_t code);
