#include "tools/publish/exclude_pattern.h"

bool MatchesGlob(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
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
    if (!p.empty() && p[0] == '/') p.remove_prefix(1);
    if (MatchesGlob(p, path)) return true;
  }
  return false;
}
