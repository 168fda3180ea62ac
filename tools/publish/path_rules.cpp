#include "tools/publish/path_rules.h"

#include <map>

#include "support/format.h"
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
  switch (WindowsNameFaultOf(name)) {
    case WindowsNameFault::None: break;
    case WindowsNameFault::ForbiddenCharacter: return publish_text::kForbiddenCharacter;
    case WindowsNameFault::TrailingDotOrSpace: return publish_text::kTrailingDotOrSpace;
    case WindowsNameFault::ReservedDevice: return publish_text::kReservedName;
  }
  return std::string();
}

std::string InstallProblem(std::string_view path) {
  std::u16string local;
  if (ManifestPathToLocal(u"C:", path, &local)) return std::string();
  // The launcher drops the path. A backslash or colon anywhere, or an empty, "." or ".." segment,
  // breaks its own path rules; otherwise a name breaks Windows' rules, and naming which one is
  // the reason worth reading.
  if (path.find_first_of("\\:") == std::string_view::npos) {
    size_t start = 0;
    for (;;) {
      size_t slash = path.find('/', start);
      std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
      if (!segment.empty() && segment != "." && segment != "..") {
        std::string problem = WindowsNameProblem(segment);
        if (!problem.empty()) return problem;
      }
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
  }
  return publish_text::kDroppedPath;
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
      problems.push_back({path, FormatText(publish_text::kCaseClash, first)});
      continue;
    }
    auto folder = folders.find(folded);
    if (folder != folders.end()) {
      problems.push_back({path, FormatText(publish_text::kFolderClash, folder->second)});
      continue;
    }
    folder = folders.find(folded + ".GZ");
    if (folder != folders.end()) problems.push_back({path, FormatText(publish_text::kGzFolderClash, folder->second)});
  }
  return problems;
}
