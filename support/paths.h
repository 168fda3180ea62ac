// Manifest paths ("/"-separated UTF-8, relative to the installation) and the local paths they map
// to (UTF-16, absolute, backslash separated).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class FolderLookup;
}

// Builds folder + "\" + segment for each "/"-separated segment. False for anything that could
// leave the folder: empty path, leading "/", any backslash, colon or NUL byte, an empty, "." or ".."
// segment; and for a segment that is not a name Windows can hold (WindowsNameFaultOf): a device
// name would reach the device; through a "\\?\" path a trailing dot or space makes a file that
// Windows' own tools cannot remove, and a character Windows refuses makes no file at all, so the
// entry would fail every session. The rule is the same on every system, so that what a Linux run
// installs is what a Windows run installs.
// On false the output may hold a partial path.
bool ManifestPathToLocal(std::u16string_view installFolder, std::string_view manifestPath, std::u16string* out);

// Why one file or folder name (UTF-8) is not one Windows can hold, in the order checked.
enum class WindowsNameFault {
  None,
  ForbiddenCharacter,  // < > : " / \ | ? * or a control character (below U+0020)
  TrailingDotOrSpace,  // Windows trims them, so the name would reach another file
  ReservedDevice,      // IsReservedDeviceName
};
WindowsNameFault WindowsNameFaultOf(std::string_view name);

// True for a name Windows keeps for a device, in any letter case and with any extension: CON, PRN,
// AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the superscript digits ¹ ² ³).
bool IsReservedDeviceName(std::string_view name);

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ and "/".
std::string PercentEncodePath(std::string_view manifestPath);

// Creates every missing folder above the file, outermost first. Failures are left for the
// caller's following file creation to report.
void CreateParentDirectories(const std::u16string& filePath);

// True for an existing regular file (not a folder); the outputs are untouched otherwise.
bool GetFileSizeAndTime(const std::u16string& path, uint64_t* size, uint64_t* writeTime);
// The same through a lookup that keeps the last folder at hand, for a pass over many files.
bool GetFileSizeAndTime(platform::FolderLookup& lookup, const std::u16string& path, uint64_t* size,
                        uint64_t* writeTime);
