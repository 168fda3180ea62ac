// Manifest paths ("/"-separated UTF-8, relative to the installation) and the local paths they map
// to (UTF-16, absolute, backslash separated).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Builds folder + "\" + segment for each "/"-separated segment. False for anything that could
// leave the folder: empty path, leading "/", any backslash, colon or NUL byte, an empty, "." or ".."
// segment.
// On false the output may hold a partial path.
bool ManifestPathToLocal(std::u16string_view installFolder, std::string_view manifestPath, std::u16string* out);

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ and "/".
std::string PercentEncodePath(std::string_view manifestPath);

// Creates every missing folder above the file, outermost first. Failures are left for the
// caller's following file creation to report.
void CreateParentDirectories(const std::u16string& filePath);

// True for an existing regular file (not a folder); the outputs are untouched otherwise.
bool GetFileSizeAndTime(const std::u16string& path, uint64_t* size, uint64_t* writeTime);
