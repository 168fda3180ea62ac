#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_path.h"

namespace platform {

ExclusiveFileLock::~ExclusiveFileLock() { Release(); }

LockResult ExclusiveFileLock::Take(const std::u16string& path) {
  Release();
  // Read access is all a lock needs, so a read-only lock file still serves. Close-on-exec: a
  // program this one starts must not go on holding the lock.
  int fd = open(Native(path).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return LockResult::Failed;
  // flock locks belong to the open file, not to the process: a second open in this same process
  // is kept out too, as it is from another one.
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    close(fd);
    errno = code;
    return code == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Failed;
  }
  handle_ = fd;
  return LockResult::Taken;
}

void ExclusiveFileLock::Release() {
  if (handle_ == -1) return;
  close((int)handle_);  // closing the last descriptor of the open file drops the lock
  handle_ = -1;
}

}  // namespace platform
