/*
 * Wraps single POSIX calls on UTF-16 paths, each converted by Native first, and answers false when
 * a call fails. The path functions keep nothing between calls. UnsharedFile alone has state: a
 * descriptor in handle_, -1 while closed, which a new Open or the destructor releases.
 */
#include "platform/file_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_time_posix.h"
#include "platform/native_path.h"
#include "platform/utf_convert.h"

namespace platform {

bool ShareModesAreEnforced() { return false; }

bool MarkReadOnly(const std::u16string& path) {
  std::string native = Native(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  // Only the three write bits go, so mode 0755 becomes 0555 and the file stays executable.
  return chmod(native.c_str(), st.st_mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SetWriteTime(const std::u16string& path, uint64_t writeTime) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT keeps the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = TimespecOf(writeTime);
  return utimensat(AT_FDCWD, Native(path).c_str(), times, 0) == 0;
}

bool SetPermissionBits(const std::u16string& path, unsigned mode) {
  return chmod(Native(path).c_str(), (mode_t)mode) == 0;
}

bool MakeFileLink(const std::u16string& link, const std::u16string& target) {
  return symlink(Native(target).c_str(), Native(link).c_str()) == 0;
}

bool OverwriteInPlace(const std::u16string& path, uint64_t offset, const std::string& bytes) {
  int fd = open(Native(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = pwrite(fd, bytes.data(), bytes.size(), (off_t)offset) == (ssize_t)bytes.size();
  // close comes first so that it also runs after a failed or short write; the other way round, &&
  // would skip it and leak the descriptor.
  return close(fd) == 0 && ok;
}

UnsharedFile::~UnsharedFile() { Close(); }

bool UnsharedFile::Open(const std::u16string& path) {
  Close();
  int fd = open(Native(path).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

void UnsharedFile::Close() {
  if (handle_ == -1) return;
  close((int)handle_);
  handle_ = -1;
}

}  // namespace platform
