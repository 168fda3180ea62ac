#include "platform/file_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/native_path.h"
#include "platform/text.h"

namespace platform {

bool ShareModesAreEnforced() { return false; }

bool MarkReadOnly(const std::u16string& path) {
  std::string native = Native(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  return chmod(native.c_str(), st.st_mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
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
