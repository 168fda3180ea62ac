// Listing the entries of one folder, and turning a path typed by a person into the absolute
// local form the rest of the code uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class FolderEntryKind { File, Folder, Other };

struct FolderEntry {
  std::u16string name;
  FolderEntryKind kind = FolderEntryKind::Other;
  uint64_t size = 0;
  // False when the system's name has no exact UTF-16 form (bytes that are not UTF-8, a lone
  // surrogate): such an entry cannot be named again through the converted name.
  bool exactName = true;
};

// Every entry but "." and "..", in the order the system gives them. Links to folders and
// junctions count as Other so that a walk never loops. False when the folder cannot be read
// (reason in LastErrorCode()).
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* out);

// Absolute, backslash separated, without "." or ".." segments or a trailing separator.
std::u16string AbsolutePath(const std::u16string& path);

// An existing file or folder as the file system itself names it, so that every spelling of one
// place gives one answer: absolute, every name in its long form and stored letter case, links,
// substituted and mapped drives followed where the system can tell (a mapped drive becomes
// "\\server\share\..."). Only the letter case of what the system could not resolve may still
// differ. A path that cannot be opened comes back from AbsolutePath.
std::u16string CanonicalPath(const std::u16string& path);

}  // namespace platform
