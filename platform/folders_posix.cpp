/*
 * Lists folders and normalizes paths on POSIX, working on native bytes and converting to UTF-16 at
 * the edges. Listing classifies each entry through KindOf. For paths, AbsolutePath works on the
 * text alone, FinalPath asks the system and follows links, and CanonicalPath chains the two,
 * keeping the textual form where the system gives no answer.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/native_path.h"
#include "platform/utf_convert.h"

namespace platform {

namespace {

// *size is set only for a File. *link is also set for a link that ends up as Other, such as one
// that leads nowhere.
FolderEntryKind KindOf(const std::string& path, uint64_t* size, bool* link) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FolderEntryKind::Other;
  if (S_ISDIR(st.st_mode)) return FolderEntryKind::Folder;
  // A link to a regular file stands for the file it points to; a link to a folder could loop.
  *link = S_ISLNK(st.st_mode);
  if (*link && stat(path.c_str(), &st) != 0) return FolderEntryKind::Other;
  if (!S_ISREG(st.st_mode)) return FolderEntryKind::Other;
  *size = (uint64_t)st.st_size;
  return FolderEntryKind::File;
}

}  // namespace

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* out) {
  std::string native = Native(folder);
  DIR* dir = opendir(native.c_str());
  if (!dir) return false;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it has
  // to be 0 before each call whose null is judged.
  errno = 0;
  while (dirent* found = readdir(dir)) {
    std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = Utf8ToUtf16(name.data(), name.size());
    // Converting back and comparing shows whether the name survived the conversion unchanged.
    entry.exactName = Utf16ToUtf8(entry.name.data(), entry.name.size()) == name;
    entry.kind = KindOf(native + "/" + name, &entry.size, &entry.link);
    out->push_back(std::move(entry));
    // The calls for this entry may have left an error in errno, which would make the end of the
    // folder look like a failure.
    errno = 0;
  }
  // closedir may change errno, so the reason is kept across it.
  int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

bool FinalPath(const std::u16string& path, std::u16string* out) {
  // Given no buffer, realpath allocates the result, which is why it is freed below. It fails if
  // any part of the path does not exist.
  char* resolved = realpath(Native(path).c_str(), nullptr);
  if (!resolved) return false;
  std::string text = resolved;
  free(resolved);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  *out = Utf8ToUtf16(text.data(), text.size());
  return true;
}

// The path need not exist, and links are not followed: "/a/./b/../c/" becomes "\a\c" even if b is
// a link. A ".." at the root is dropped.
std::u16string AbsolutePath(const std::u16string& path) {
  std::string text = Native(path);
  if (text.empty() || text[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) text = std::string(cwd) + "/" + text;
  }
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    std::string segment = text.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  // The loop below would give an empty string for the root.
  if (segments.empty()) return u"\\";
  std::string joined;
  for (const std::string& segment : segments) {
    joined += '\\';
    joined += segment;
  }
  return Utf8ToUtf16(joined.data(), joined.size());
}

std::u16string CanonicalPath(const std::u16string& path) {
  std::u16string full = AbsolutePath(path);
  std::u16string named;
  return FinalPath(full, &named) ? named : full;
}

}  // namespace platform
