/*
 * Decides by text alone which entries stay out of a release; nothing here touches the disk.
 * IsExcluded picks the part of the path each pattern applies to and leaves the comparison to
 * MatchesGlob, while IsLauncherWorkFile compares with fixed names and endings. Paths are relative
 * to the game folder and use "/".
 */
#include "tools/publish/exclude_pattern.h"

#include "pipeline/messages.h"
#include "pipeline/self_update.h"
#include "support/text.h"
#include "support/work_folder.h"

namespace {

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  // The size test comes first; without it the subtraction would wrap for a text shorter than end.
  return text.size() >= end.size() && EqualAsciiNoCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

bool MatchesGlob(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  // Tested before "*", which would otherwise take it as two single stars and stop at "/".
  if (pattern.substr(0, 2) == "**") {
    std::string_view rest = pattern.substr(2);
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (MatchesGlob(rest, text.substr(skip))) return true;
    }
    return false;
  }
  if (pattern[0] == '*') {
    std::string_view rest = pattern.substr(1);
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (MatchesGlob(rest, text.substr(skip))) return true;
      if (skip < text.size() && text[skip] == '/') return false;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern[0] == '?' ? text[0] == '/' : pattern[0] != text[0]) return false;
  return MatchesGlob(pattern.substr(1), text.substr(1));
}

bool IsExcluded(const std::vector<std::string>& patterns, std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const std::string& pattern : patterns) {
    std::string_view p = pattern;
    if (p.find('/') == std::string_view::npos) {
      if (MatchesGlob(p, name)) return true;
      continue;
    }
    // The leading slash has already done its work by choosing the whole path: "/a.txt" matches
    // only at the top, "a.txt" at any depth.
    if (!p.empty() && p[0] == '/') p.remove_prefix(1);
    if (MatchesGlob(p, path)) return true;
  }
  return false;
}

bool IsLauncherWorkFile(std::string_view path) {
  static const std::string workFolder = WideToUtf8(kWorkFolder.substr(1));  // without its backslash
  static const std::string download = WideToUtf8(kDownloadSuffix);
  static const std::string newLauncher = ".exe" + WideToUtf8(kNewLauncherSuffix);
  static const std::string oldLauncher = ".exe" + WideToUtf8(kOldLauncherSuffix);
  size_t slash = path.find('/');
  // Without a slash substr takes the whole path, so the folder entry itself matches as well as
  // what lies below it.
  if (EqualAsciiNoCase(path.substr(0, slash), workFolder)) return true;
  if (EndsWithNoCase(path, download)) return true;
  return slash == std::string_view::npos && (EndsWithNoCase(path, newLauncher) || EndsWithNoCase(path, oldLauncher));
}
