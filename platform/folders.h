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
  // A File reached through a link (on Windows, any reparse point): its bytes may lie anywhere,
  // and FinalPath says where.
  bool link = false;
};

// Every entry but "." and "..", in the order the system gives them. Links to folders and
// junctions count as Other so that a walk never loops. False when the folder cannot be read
// (reason in LastErrorCode()); *out then keeps the entries read before the failure.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* out);

// Absolute, backslash separated, without "." or ".." segments or a trailing separator.
std::u16string AbsolutePath(const std::u16string& path);

// The absolute path of what path finally names, every link on the way followed, in the same form
// for every path of one system, so that two of them compare as text: every name in its long form
// and stored letter case, substituted and mapped drives followed where the system can tell (a
// mapped drive becomes "\\server\share\..."). False when a link leads nowhere or the path
// cannot be opened.
bool FinalPath(const std::u16string& path, std::u16string* out);

// FinalPath where the system can answer; otherwise the long form of each name (Windows) or
// AbsolutePath, so that every spelling of one place gives one answer as far as the system allows.
// Only the letter case of what the system could not resolve may still differ.
std::u16string CanonicalPath(const std::u16string& path);

}  // namespace platform
