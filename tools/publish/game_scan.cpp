/*
 * Walks the game folder depth first and sorts what it meets into two lists, files to publish and
 * paths that cannot be published. A single Walk carries the root, the patterns and the caller's
 * output pointers through the recursion, while each level receives its local path and its manifest
 * path side by side. A problem with one entry is recorded and the walk goes on; a folder that
 * cannot be listed ends the whole scan. Both lists are sorted only after a complete walk.
 */
#include "tools/publish/game_scan.h"

#include <algorithm>

#include "platform/folders.h"
#include "support/format.h"
#include "support/text.h"
#include "tools/publish/exclude_pattern.h"
#include "tools/publish/system_error.h"
#include "tools/publish/publish_messages.h"

namespace {

// Borrows everything but root, so the caller's objects must outlive the scan.
struct Walk {
  std::u16string root;  // the game folder as FinalPath gives it
  const std::vector<std::string>& excludes;
  std::vector<GameFile>* files;
  std::vector<PathProblem>* problems;
  std::string* error;
};

// A link is followed only to a file inside the game folder: one that points elsewhere would make a
// private file of the developer's machine a public file of the release.
std::string LinkProblem(const std::u16string& root, const std::u16string& link) {
  std::u16string target;
  if (!platform::FinalPath(link, &target)) return publish_text::kNotRegularFile;
  bool inside = target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
                (target[root.size()] == u'\\' || root.back() == u'\\');
  return inside ? std::string() : FormatText(publish_text::kLinkOutside, target);
}

bool ScanFolder(Walk& walk, const std::u16string& local, const std::string& relative) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(local, &entries)) {
    *walk.error = FormatText(publish_text::kCannotList, relative.empty() ? std::string(".") : relative, LastSystemError());
    return false;
  }
  for (const platform::FolderEntry& entry : entries) {
    std::string path = (relative.empty() ? std::string() : relative + "/") + WideToUtf8(entry.name);
    // Exclusion comes first, so an excluded folder is never entered and an excluded entry cannot
    // be reported as a problem.
    if (IsExcluded(walk.excludes, path) || IsLauncherWorkFile(path)) continue;
    if (!entry.exactName) {
      walk.problems->push_back({path, publish_text::kInexactName});
      // For a folder this skips everything below it, since no path under it could be spelled
      // exactly either.
      continue;
    }
    std::u16string child = local + u"\\" + entry.name;
    switch (entry.kind) {
      case platform::FolderEntryKind::Folder:
        if (!ScanFolder(walk, child, path)) return false;
        break;
      case platform::FolderEntryKind::File: {
        std::string problem = entry.link ? LinkProblem(walk.root, child) : std::string();
        if (!problem.empty()) {
          walk.problems->push_back({path, problem});
          break;
        }
        walk.files->push_back({path, child, entry.size});
        break;
      }
      case platform::FolderEntryKind::Other:
        walk.problems->push_back({path, publish_text::kNotRegularFile});
        break;
    }
  }
  return true;
}

}  // namespace

bool ScanGameFolder(const std::u16string& folder, const std::vector<std::string>& excludes,
                    std::vector<GameFile>* files, std::vector<PathProblem>* problems, std::string* error) {
  Walk walk{folder, excludes, files, problems, error};
  // Links are compared with the folder's own final path, which may itself lie behind a link.
  platform::FinalPath(folder, &walk.root);
  if (!ScanFolder(walk, folder, std::string())) return false;
  // The order of the walk is not byte order: a folder "a" may be walked before "a.txt", yet
  // "a.txt" sorts before "a/b" because '.' is 0x2E and '/' is 0x2F.
  std::sort(files->begin(), files->end(), [](const GameFile& a, const GameFile& b) { return a.path < b.path; });
  std::sort(problems->begin(), problems->end(), [](const PathProblem& a, const PathProblem& b) { return a.path < b.path; });
  return true;
}
