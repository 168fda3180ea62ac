#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_path.h"
#include "platform/write_all.h"

namespace platform {

bool WritePrivateFile(const std::u16string& path, const std::u16string& temporary, const void* data, size_t length) {
  std::string target = Native(path);
  std::string part = Native(temporary);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  unlink(part.c_str());
  // O_EXCL with O_NOFOLLOW: a file or link that someone put at the temporary's name meanwhile, with
  // permissions of their choosing, is refused rather than written into. The umask can only take
  // bits away from 0600.
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, length) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // link, unlike rename, fails when anything is at the target, so a key that appeared meanwhile
  // is not replaced either.
  ok = ok && link(part.c_str(), target.c_str()) == 0;
  int reason = errno;
  unlink(part.c_str());
  errno = reason;
  return ok;
}

bool IsOwnerOnlyFile(const std::u16string& path, bool* ownerOnly) {
  struct stat st;
  if (stat(Native(path).c_str(), &st) != 0) return false;
  *ownerOnly = S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  return true;
}

}  // namespace platform
