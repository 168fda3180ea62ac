#include "platform/file_lock.h"

#include <windows.h>

#include "platform/native_path.h"

namespace platform {

namespace {

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

ExclusiveFileLock::~ExclusiveFileLock() { Release(); }

LockResult ExclusiveFileLock::Take(const std::u16string& path) {
  Release();
  // The file is shared with everyone and the lock is a byte range on it, rather than an open
  // that shares nothing: an antivirus that looks at the file for a moment must not pass for
  // another holder.
  HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LockResult::Failed;
  OVERLAPPED range = {};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    DWORD code = GetLastError();
    CloseHandle(file);
    SetLastError(code);
    return code == ERROR_LOCK_VIOLATION ? LockResult::HeldElsewhere : LockResult::Failed;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return LockResult::Taken;
}

void ExclusiveFileLock::Release() {
  if (handle_ == -1) return;
  // Closing the handle unlocks the range; the file stays for the next holder.
  CloseHandle(H(handle_));
  handle_ = -1;
}

}  // namespace platform
