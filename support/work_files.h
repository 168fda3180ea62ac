// Names of the launcher's working files, kept in one folder inside the installation.
#pragma once
#include <string_view>

// Appended to the installation folder.
inline constexpr std::u16string_view kWorkFolder = u"\\.launcher";
// Appended to the installation folder + kWorkFolder.
inline constexpr std::u16string_view kLogFileName = u"\\win7_log.txt";
inline constexpr std::u16string_view kCacheFileName = u"\\win7_cache.txt";
