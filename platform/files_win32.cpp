/*
 * Carries out the file and folder calls on Windows, with the thread's last-error value as the
 * channel for failure reasons: LastErrorCode reads it, and cleanup on error paths saves and
 * restores it. InputFile and OutputFile each own one handle, stored as an integer with -1 for
 * closed, the same value as INVALID_HANDLE_VALUE. Opening closes any earlier handle first, and
 * OutputFile sends its data through WriteAll. Renaming is the one operation that waits and tries
 * again.
 */
#include "platform/files.h"

#include <windows.h>

#include <cwchar>

#include "platform/native_path.h"
#include "platform/write_all.h"

namespace platform {

namespace {

// The cast must come before the shift, because a DWORD has only 32 bits. High 1 and low 0 give
// 4294967296.
uint64_t Join(DWORD high, DWORD low) { return ((uint64_t)high << 32) | low; }

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// About two seconds of patience with a file that another program holds.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePauseMs = 100;

// Access denied can also have a lasting cause, such as a read-only target; such a rename then
// fails only after all the tries are used up.
bool HeldByAnotherProgram(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

}  // namespace

// For a symbolic link these are the link's own values, not those of its target.
bool GetPathInfo(const std::u16string& path, PathInfo* out) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
  out->size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  out->writeTime = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  out->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out->readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return true;
}

// Any failure to read the attributes counts as absence, a refused access included.
bool PathExists(const std::u16string& path) { return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES; }

bool CreateFolder(const std::u16string& path) { return CreateDirectoryW(W(path), nullptr) != 0; }

bool DeleteRegularFile(const std::u16string& path) { return DeleteFileW(W(path)) != 0; }

bool ClearReadOnly(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The call replaces the whole set, so the other attributes are passed back unchanged.
  return SetFileAttributesW(W(path), attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY) != 0;
}

bool MakeAttributesNormal(const std::u16string& path) {
  // FILE_ATTRIBUTE_NORMAL is valid only by itself; setting it clears the read-only, hidden and
  // system flags together.
  return SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool MoveReplacing(const std::u16string& from, const std::u16string& to) {
  // Twenty tries have nineteen pauses of 100 ms between them, 1.9 seconds plus the time of the
  // calls. The last try returns without sleeping, and an error of another kind returns at once.
  for (int attempt = 1;; ++attempt) {
    // Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails instead of turning into
    // a copy, which would not be one step.
    if (MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING)) return true;
    DWORD code = GetLastError();
    if (!HeldByAnotherProgram(code) || attempt == kRenameTries) {
      SetLastError(code);
      return false;
    }
    Sleep(kRenamePauseMs);
  }
}

FILE* OpenStream(const std::u16string& path, const char* mode) {
  wchar_t wmode[8] = {};
  // At most seven characters are copied into the zeroed buffer, so the last element remains the
  // terminator. The plain widening is enough because mode strings are ASCII.
  for (int i = 0; i < 7 && mode[i]; ++i) wmode[i] = (wchar_t)mode[i];
  return _wfopen(W(path), wmode);
}

bool FreeDiskSpace(const std::u16string& folder, uint64_t* bytes) {
  ULARGE_INTEGER available;
  // This figure is what the calling user may still use, which a quota can make smaller than the
  // free space of the disk.
  if (!GetDiskFreeSpaceExW(W(folder), &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

std::u16string MakeTempFolder() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  std::u16string root(reinterpret_cast<const char16_t*>(base), n);
  // GetTempPathW ends its path with a backslash, and the name built below starts with one.
  if (!root.empty() && root.back() == u'\\') root.pop_back();
  static LONG counter = 0;
  // Process id, tick count and counter make up the name. The counter rises atomically, so threads
  // calling within the same tick get different names. If the folder exists already, the next round
  // tries a new name; any other error ends the search with an empty string.
  for (;;) {
    wchar_t name[64];
    swprintf(name, 64, L"\\corvane-%lu-%lu-%ld", GetCurrentProcessId(), GetTickCount(),
             InterlockedIncrement(&counter));
    std::u16string path = root + reinterpret_cast<const char16_t*>(name);
    if (CreateDirectoryW(W(path), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::u16string();
  }
}

void RemoveTree(const std::u16string& path) {
  WIN32_FIND_DATAW found;
  std::u16string pattern = path + u"\\*";
  HANDLE search = FindFirstFileW(W(pattern), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
      // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on to
      // the next entry.
      if (name == u"." || name == u"..") continue;
      std::u16string child = path + u"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // DeleteFileW refuses a read-only file, so its attributes are reset first.
        SetFileAttributesW(W(child), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(W(child));
      }
    } while (FindNextFileW(search, &found));
    // The search holds the folder open, so it has to end before RemoveDirectoryW can take the
    // folder away.
    FindClose(search);
  }
  RemoveDirectoryW(W(path));
}

// Ask right after the failing call, since later system calls may replace the value.
uint32_t LastErrorCode() { return GetLastError(); }

std::u16string SystemErrorSentence(uint32_t code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence the
  // cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves placeholders
  // such as %1 as they are, since no arguments are passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (n && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer) LocalFree(buffer);
  return text;
}

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::u16string& path) {
  Close();
  // Others may read and write the file meanwhile, but without FILE_SHARE_DELETE they cannot delete
  // or rename it until Close. A folder fails here by itself, because opening one needs
  // FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE h = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    // CloseHandle may change the last error, so the reason is kept across it.
    DWORD saved = GetLastError();
    CloseHandle(h);
    SetLastError(saved);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  sizeAtOpen_ = (uint64_t)size.QuadPart;
  return true;
}

bool InputFile::Read(void* buffer, size_t capacity, size_t* got) {
  DWORD n = 0;
  *got = 0;
  // At the end of the file ReadFile succeeds with n at 0, which tells the end apart from an error.
  if (!ReadFile(H(handle_), buffer, (DWORD)capacity, &n, nullptr)) return false;
  *got = n;
  return true;
}

bool InputFile::Seek(uint64_t offset) {
  // QuadPart is signed; a larger offset would become negative.
  if (offset > (uint64_t)INT64_MAX) return false;
  LARGE_INTEGER to;
  to.QuadPart = (LONGLONG)offset;
  return SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) != 0;
}

void InputFile::Close() {
  if (handle_ == -1) return;
  CloseHandle(H(handle_));
  handle_ = -1;
  sizeAtOpen_ = 0;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const std::u16string& path) { return Open(path, CREATE_ALWAYS); }

// CREATE_NEW checks and creates in one step, so of two programs only one can succeed.
bool OutputFile::CreateNew(const std::u16string& path) { return Open(path, CREATE_NEW); }

bool OutputFile::Open(const std::u16string& path, int how) {
  Close();
  // Share mode 0 keeps other programs from opening the file for reading or writing until Close.
  HANDLE h = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, (DWORD)how, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool OutputFile::Resume(const std::u16string& path, uint64_t keepBytes) {
  // With keepBytes 4096, a 5000-byte file is cut to 4096 and the next Write starts there. A
  // 3000-byte file is refused by the size comparison; without it, SetEndOfFile would lengthen the
  // file to 4096.
  Close();
  if (keepBytes > (uint64_t)INT64_MAX) return false;
  HANDLE h = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER none;
  none.QuadPart = 0;
  LARGE_INTEGER end;
  LARGE_INTEGER keep;
  keep.QuadPart = (LONGLONG)keepBytes;
  // The file's size is where its end lies; the pointer then goes back to keepBytes, and the end
  // follows it there.
  if (!SetFilePointerEx(h, none, &end, FILE_END) || end.QuadPart < keep.QuadPart ||
      !SetFilePointerEx(h, keep, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
    DWORD saved = GetLastError();
    CloseHandle(h);
    SetLastError(saved);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool WriteAll(intptr_t handle, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    // WriteFile takes a 32-bit length, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // needs at least three calls.
    DWORD chunk = length > 0x40000000 ? 0x40000000 : (DWORD)length;
    DWORD written = 0;
    if (!WriteFile(H(handle), p, chunk, &written, nullptr)) return false;
    p += written;
    length -= written;
  }
  return true;
}

bool OutputFile::Write(const void* data, size_t length) { return WriteAll(handle_, data, length); }

bool OutputFile::Flush() { return FlushFileBuffers(H(handle_)) != 0; }

bool OutputFile::Close() {
  if (handle_ == -1) return true;
  bool ok = CloseHandle(H(handle_)) != 0;
  // Cleared whatever CloseHandle answered, so the destructor or a second Close finds nothing to do
  // and returns true.
  handle_ = -1;
  return ok;
}

}  // namespace platform
