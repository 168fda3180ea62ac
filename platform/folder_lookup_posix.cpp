#include "platform/folder_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_time_posix.h"
#include "platform/native_path.h"

namespace platform {

FolderLookup::~FolderLookup() {
  if (handle_ >= 0) close((int)handle_);
}

bool FolderLookup::GetInfo(const std::u16string& path, PathInfo* out) {
  size_t separator = path.rfind(u'\\');
  if (separator == std::u16string::npos || separator == 0) return GetPathInfo(path, out);
  std::u16string_view folder(path.data(), separator);
  if (!opened_ || folder != folder_) {
    if (handle_ >= 0) close((int)handle_);
    folder_.assign(folder);
    opened_ = true;
    handle_ = open(Native(folder_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // A folder that cannot be opened (missing, or searchable but not readable) leaves the answer to
  // the whole path, as GetPathInfo gives it.
  if (handle_ < 0) return GetPathInfo(path, out);
  struct stat st;
  if (fstatat((int)handle_, Native(path.substr(separator + 1)).c_str(), &st, 0) != 0) return false;
  out->size = (uint64_t)st.st_size;
  out->writeTime = FileTimeOf(st.st_mtim);
  out->isDirectory = S_ISDIR(st.st_mode);
  out->readOnly = (st.st_mode & S_IWUSR) == 0;
  return true;
}

}  // namespace platform
