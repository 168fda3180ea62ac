/*
 * Does small file jobs through Win32 calls that take a path, opening a handle only where the job
 * needs one and closing it before returning. UnsharedFile is the exception: it keeps its handle in
 * handle_, with -1 for closed, until Close, another Open or the destructor.
 */
#include "platform/file_sharing.h"

#include <windows.h>

#include "platform/native_path.h"

namespace platform {

bool ShareModesAreEnforced() { return true; }

bool MarkReadOnly(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The call replaces the whole attribute set, so the old attributes are read first and carried
  // over.
  return SetFileAttributesW(W(path), attributes | FILE_ATTRIBUTE_READONLY) != 0;
}

bool SetWriteTime(const std::u16string& path, uint64_t writeTime) {
  // Asking only for attribute access and sharing everything lets this work while other programs
  // have the file open for reading or writing.
  HANDLE h = CreateFileW(W(path), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME time;
  time.dwLowDateTime = (DWORD)writeTime;
  time.dwHighDateTime = (DWORD)(writeTime >> 32);
  bool ok = SetFileTime(h, nullptr, nullptr, &time) != 0;
  CloseHandle(h);
  return ok;
}

bool SetPermissionBits(const std::u16string&, unsigned) { return false; }

bool MakeFileLink(const std::u16string& link, const std::u16string& target) {
  // Windows 10 in developer mode makes links without privileges only when asked to; earlier
  // versions refuse the flag.
  constexpr DWORD kUnprivileged = 0x2;
  if (!CreateSymbolicLinkW(W(link), W(target), kUnprivileged) && !CreateSymbolicLinkW(W(link), W(target), 0)) {
    return false;
  }
  // Wine answers yes and makes nothing.
  DWORD attributes = GetFileAttributesW(W(link));
  // GetFileAttributesW describes the link itself, not its target, so a link whose target does not
  // exist yet still passes.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool OverwriteInPlace(const std::u16string& path, uint64_t offset, const std::string& bytes) {
  HANDLE h = CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = (LONGLONG)offset;
  DWORD written = 0;
  bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
            WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
  // CloseHandle comes first so that the handle is released even when the write failed.
  return CloseHandle(h) && ok;
}

UnsharedFile::~UnsharedFile() { Close(); }

bool UnsharedFile::Open(const std::u16string& path) {
  Close();
  // Share mode 0 refuses other opens for reading, writing or deleting while this handle lives, and
  // makes this call fail if another program already has such access.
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
