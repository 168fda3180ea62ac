// How the platform twins hand a local path to the system. Local paths are absolute UTF-16 with
// backslashes on both targets: every file call of the Win32 half passes them in the "\\?\" form
// (see ExtendedLengthPath), so Windows 7's limit of 260 characters never applies; the POSIX half
// passes them as UTF-8 with each backslash turned into a slash.
#pragma once
#include <string>

namespace platform {

namespace native_path_detail {

inline bool IsSeparator(char16_t c) { return c == u'\\'; }

// True when every segment after the root is a plain name: not empty, not "." or "..", not ending
// in a dot or a space, and no "/" anywhere. Only such paths mean the same with and without the
// "\\?\" form, which skips the system's own clean-up of a path.
inline bool HasPlainSegments(const std::u16string& path, size_t rootLength) {
  if (path.find(u'/') != std::u16string::npos) return false;
  size_t start = rootLength;
  while (start < path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end == start) return false;
    char16_t last = path[end - 1];
    if (last == u'.' || last == u' ') return false;
    start = end + 1;
    if (end == path.size()) break;
    if (start == path.size()) return false;  // a trailing separator
  }
  return true;
}

}  // namespace native_path_detail

// Windows refuses wide paths of 260 characters or more unless they take the "\\?\" form:
// "C:\x" becomes "\\?\C:\x" and "\\server\share\x" becomes "\\?\UNC\server\share\x". Paths
// already in that form or naming a device ("\\.\"), relative paths, and paths whose segments the
// system would otherwise clean up ("/", "." or "..", an empty segment, a trailing dot or space)
// are returned unchanged, so the form never changes which file a path names.
inline std::u16string ExtendedLengthPath(const std::u16string& path) {
  using native_path_detail::HasPlainSegments;
  bool drive = path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
               path[1] == u':' && path[2] == u'\\';
  if (drive) return HasPlainSegments(path, 3) ? u"\\\\?\\" + path : path;
  bool unc = path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'?' && path[2] != u'.';
  if (unc) return HasPlainSegments(path, 2) ? u"\\\\?\\UNC\\" + path.substr(2) : path;
  return path;
}

// The reverse, for a path the system hands back in the "\\?\" form: "\\?\C:\x" becomes "C:\x"
// and "\\?\UNC\server\share\x" becomes "\\server\share\x". Any other path (a volume name
// such as "\\?\Volume{...}\x" included) is returned unchanged.
inline std::u16string PlainPath(const std::u16string& path) {
  if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\\\" + path.substr(8);
  bool drive = path.size() >= 7 && path.rfind(u"\\\\?\\", 0) == 0 &&
               ((path[4] >= u'A' && path[4] <= u'Z') || (path[4] >= u'a' && path[4] <= u'z')) && path[5] == u':' &&
               path[6] == u'\\';
  return drive ? path.substr(4) : path;
}

#ifdef _WIN32
// A path as the wide Windows calls take it, in the "\\?\" form where that form is safe. Lives
// until the end of the full expression, which is as long as the call it is passed to.
class WidePath {
 public:
  explicit WidePath(const std::u16string& path) : text_(ExtendedLengthPath(path)) {}
  operator const wchar_t*() const { return reinterpret_cast<const wchar_t*>(text_.c_str()); }

 private:
  std::u16string text_;
};

inline WidePath W(const std::u16string& path) { return WidePath(path); }
#else
std::string Native(const std::u16string& path);
#endif

}  // namespace platform
