// A small file written whole, the way every working file of the launcher is: into the target's
// name plus ".tmp", then renamed over the target once it is complete, so that a crash or a full
// disk leaves the old file or the new one, never half of one.
#pragma once
#include <string>
#include <string_view>

// Appended to the target's name for the file written first.
inline constexpr std::u16string_view kReplacementSuffix = u".tmp";

// False when the file could not be written or renamed; the temporary file is then removed and the
// target is as it was.
bool ReplaceFileWhole(const std::u16string& target, std::string_view bytes);
