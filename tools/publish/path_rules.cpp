#include "tools/publish/path_rules.h"

#include <map>

#include "support/paths.h"
#include "support/text.h"
#include "tools/publish/publish_messages.h"

namespace {

char16_t UpperOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs its letters upper then lower, with two runs that start one later.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3C9) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

bool IsReservedDeviceName(std::string_view name) {
  // The part before the first dot names the device, so "nul.txt" and "Con.tar.gz" are taken too;
  // Windows also ignores spaces before that dot.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper = FoldCase(base);
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* reserved : kNames) {
    if (upper == reserved) return true;
  }
  if (upper.size() >= 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
    std::string_view digit = std::string_view(upper).substr(3);
    // 1 to 9, and the superscript digits that Windows maps to them.
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
  }
  return false;
}

// The folders above a path: "a/b/c" gives "a" and "a/b".
template <typename Visit>
void ForEachFolder(const std::string& path, Visit visit) {
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    visit(path.substr(0, slash));
  }
}

}  // namespace

std::string FoldCase(std::string_view path) {
  std::u16string wide = Utf8ToWide(path);
  for (char16_t& c : wide) c = UpperOf(c);
  return WideToUtf8(wide);
}

std::string WindowsNameProblem(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' || c == '\\') {
      return publish_text::kForbiddenCharacter;
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return publish_text::kTrailingDotOrSpace;
  if (IsReservedDeviceName(name)) return publish_text::kReservedName;
  return std::string();
}

std::string InstallProblem(std::string_view path) {
  std::u16string local;
  if (!ManifestPathToLocal(u"C:", path, &local)) return publish_text::kDroppedPath;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    std::string problem = WindowsNameProblem(segment);
    if (!problem.empty()) return problem;
    if (slash == std::string_view::npos) return std::string();
    start = slash + 1;
  }
}

std::vector<PathProblem> FindNameClashes(const std::vector<std::string>& paths) {
  std::map<std::string, std::string> files;    // folded path -> first path seen
  std::map<std::string, std::string> folders;  // folded folder -> first spelling seen
  for (const std::string& path : paths) {
    files.emplace(FoldCase(path), path);
    ForEachFolder(path, [&](const std::string& folder) { folders.emplace(FoldCase(folder), folder); });
  }
  std::vector<PathProblem> problems;
  for (const std::string& path : paths) {
    std::string folded = FoldCase(path);
    const std::string& first = files[folded];
    if (first != path) {
      problems.push_back({path, publish_text::kCaseClash + first});
      continue;
    }
    auto folder = folders.find(folded);
    if (folder != folders.end()) {
      problems.push_back({path, publish_text::kFolderClash + folder->second});
      continue;
    }
    folder = folders.find(folded + ".GZ");
    if (folder != folders.end()) problems.push_back({path, publish_text::kGzFolderClash + folder->second + "/"});
  }
  return problems;
}
