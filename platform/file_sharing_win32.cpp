#include "platform/file_sharing.h"

#include <windows.h>

#include "platform/native_path.h"

namespace platform {

bool ShareModesAreEnforced() { return true; }

bool MarkReadOnly(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return SetFileAttributesW(W(path), attributes | FILE_ATTRIBUTE_READONLY) != 0;
}

UnsharedFile::~UnsharedFile() { Close(); }

bool UnsharedFile::Open(const std::u16string& path) {
  Close();
  HANDLE h = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

void UnsharedFile::Close() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace platform
