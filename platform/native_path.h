// How the platform twins hand a local path to the system. Local paths are UTF-16 with
// backslashes on both targets: Windows takes them as they are, POSIX as UTF-8 with slashes.
#pragma once
#include <string>

namespace platform {

#ifdef _WIN32
inline const wchar_t* W(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }
#else
std::string Native(const std::u16string& path);
#endif

}  // namespace platform
