// A lock on a file that one holder at a time may have, across processes. The system drops it
// when the handle closes, and so when its process ends however it ends: a killed program never
// keeps the next one out.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

enum class LockResult {
  Taken,
  HeldElsewhere,  // another process, or another lock object of this one, holds it
  Failed,         // the file could not be made or opened; the reason is in LastErrorCode()
};

class ExclusiveFileLock {
 public:
  ExclusiveFileLock() = default;
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // Creates the file when it is missing (it is left in place afterwards) and takes the lock
  // without waiting for it.
  LockResult Take(const std::u16string& path);
  void Release();

 private:
  intptr_t handle_ = -1;
};

}  // namespace platform
