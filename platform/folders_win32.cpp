#include "platform/folders.h"

#include <windows.h>

#include "platform/native_path.h"

namespace platform {

namespace {

// A lone surrogate cannot travel through UTF-8 and back.
bool IsExactUtf16(const std::u16string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>* out) {
  WIN32_FIND_DATAW found;
  std::u16string pattern = folder + u"\\*";
  HANDLE search = FindFirstFileW(W(pattern), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
    if (name == u"." || name == u"..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.exactName = IsExactUtf16(name);
    bool folderFlag = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folderFlag) {
      entry.kind = reparse ? FolderEntryKind::Other : FolderEntryKind::Folder;
    } else {
      entry.kind = FolderEntryKind::File;
      entry.link = reparse;
      entry.size = ((uint64_t)found.nFileSizeHigh << 32) | found.nFileSizeLow;
    }
    out->push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  SetLastError(error);
  return error == ERROR_NO_MORE_FILES;
}

bool FinalPath(const std::u16string& path, std::u16string* out) {
  // Only attributes are asked for: the handle just names the file. Backup semantics lets it name a
  // folder.
  HANDLE h = CreateFileW(W(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::u16string name(MAX_PATH, u'\0');
  DWORD n = 0;
  for (;;) {
    n = GetFinalPathNameByHandleW(h, reinterpret_cast<wchar_t*>(name.data()), (DWORD)name.size(),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n < name.size()) break;
    name.resize(n);  // n counts the terminator when the buffer was too small
  }
  DWORD error = GetLastError();
  CloseHandle(h);
  if (n == 0) {
    SetLastError(error);
    return false;
  }
  name.resize(n);
  // The answer comes in the "\\?\" form; the plain one is what the rest of the code holds.
  *out = PlainPath(name);
  return true;
}

std::u16string AbsolutePath(const std::u16string& path) {
  // The path as typed, not in the "\\?\" form: the answer must stay in the plain form, and the
  // call only computes, it opens nothing.
  const wchar_t* typed = reinterpret_cast<const wchar_t*>(path.c_str());
  DWORD needed = GetFullPathNameW(typed, 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::u16string full(needed, u'\0');
  DWORD n = GetFullPathNameW(typed, needed, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  full.resize(n < needed ? n : 0);
  // "C:\" keeps its separator; anything longer loses a trailing one.
  while (full.size() > 3 && full.back() == u'\\') full.pop_back();
  return full.empty() ? path : full;
}

std::u16string CanonicalPath(const std::u16string& path) {
  std::u16string full = AbsolutePath(path);
  std::u16string named;
  if (FinalPath(full, &named)) return named;
  // Some file systems cannot name an open file: the long form of each name at least.
  std::u16string extended = ExtendedLengthPath(full);
  const wchar_t* typed = reinterpret_cast<const wchar_t*>(extended.c_str());
  DWORD needed = GetLongPathNameW(typed, nullptr, 0);
  if (needed == 0) return full;
  std::u16string longer(needed, u'\0');
  DWORD n = GetLongPathNameW(typed, reinterpret_cast<wchar_t*>(longer.data()), needed);
  if (n == 0 || n >= needed) return full;
  longer.resize(n);
  return PlainPath(longer);
}

}  // namespace platform
