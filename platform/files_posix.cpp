/*
 * Carries out the file and folder calls on POSIX: paths go through Native, and the reason for a
 * failure travels in errno, which LastErrorCode hands out. Because of that, error paths set or
 * restore errno after any cleanup call. InputFile and OutputFile each own one descriptor in
 * handle_, -1 while closed, and opening again closes the previous one first. Output goes through
 * WriteAll, which hides partial writes.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_time_posix.h"
#include "platform/native_path.h"
#include "platform/write_all.h"
#include "platform/utf_convert.h"

namespace platform {

namespace {

// Linux reads 128 KiB ahead of a sequential reader unasked.
constexpr off_t kSequentialHintBytes = 128 * 1024;

}  // namespace

// stat follows links, so a link is described by its target. A write time of 1970-01-01 00:00 UTC
// comes out as 116444736000000000.
bool GetPathInfo(const std::u16string& path, PathInfo* out) {
  struct stat st;
  if (stat(Native(path).c_str(), &st) != 0) return false;
  out->size = (uint64_t)st.st_size;
  out->writeTime = FileTimeOf(st.st_mtim);
  out->isDirectory = S_ISDIR(st.st_mode);
  out->readOnly = (st.st_mode & S_IWUSR) == 0;
  return true;
}

bool PathExists(const std::u16string& path) {
  struct stat st;
  return stat(Native(path).c_str(), &st) == 0;
}

// The process umask takes its bits off 0777. An existing folder makes the call fail.
bool CreateFolder(const std::u16string& path) { return mkdir(Native(path).c_str(), 0777) == 0; }

bool DeleteRegularFile(const std::u16string& path) {
  std::string native = Native(path);
  struct stat st;
  // unlink would also remove a symbolic link to a folder; keep to files as DeleteFileW does.
  if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // No system call has failed here, so errno is set by hand to give LastErrorCode a reason.
    errno = EISDIR;
    return false;
  }
  // A read-only file cannot be deleted on Windows; mirror that so both twins behave alike.
  if (stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    errno = EACCES;
    return false;
  }
  // unlink needs write permission on the folder, not on the file, which is why the read-only check
  // above is made by hand. A link is removed itself, and its target stays.
  return unlink(native.c_str()) == 0;
}

bool ClearReadOnly(const std::u16string& path) {
  std::string native = Native(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  // Only the owner's write bit is added: 0444 becomes 0644, and the group and others gain nothing.
  return chmod(native.c_str(), st.st_mode | S_IWUSR) == 0;
}

// POSIX has no hidden or system flag; the write permission is what Windows' read-only flag is.
bool MakeAttributesNormal(const std::u16string& path) { return ClearReadOnly(path); }

bool MoveReplacing(const std::u16string& from, const std::u16string& to) {
  // rename works within one file system only; it does not fall back to copying.
  return rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

FILE* OpenStream(const std::u16string& path, const char* mode) { return fopen(Native(path).c_str(), mode); }

bool FreeDiskSpace(const std::u16string& folder, uint64_t* bytes) {
  struct statvfs st;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1,000,000 blocks
  // of 4096 bytes give 4,096,000,000 bytes.
  if (statvfs(Native(folder).c_str(), &st) != 0) return false;
  *bytes = (uint64_t)st.f_bavail * st.f_frsize;
  return true;
}

std::u16string MakeTempFolder() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the folder would land in the root.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-XXXXXX";
  // mkdtemp writes the chosen name over the six X characters, so pattern holds the real path
  // afterwards. An empty result means failure.
  if (!mkdtemp(pattern.data())) return std::u16string();
  return Utf8ToUtf16(pattern.data(), pattern.size());
}

void RemoveTree(const std::u16string& path) {
  std::string native = Native(path);
  DIR* dir = opendir(native.c_str());
  if (dir) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::u16string child = path + u"\\" + Utf8ToUtf16(name.data(), name.size());
      struct stat st;
      std::string childNative = native + "/" + name;
      // lstat keeps a link to a folder from being entered: the link is unlinked and what it points
      // to survives.
      if (lstat(childNative.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        unlink(childNative.c_str());
      }
    }
    closedir(dir);
  }
  // rmdir takes only an empty folder, so it must come after the entries. Failures are not
  // reported; whatever could not be removed stays, along with its parents.
  rmdir(native.c_str());
}

// Read this straight after the failing call, since a later call may overwrite errno.
uint32_t LastErrorCode() { return (uint32_t)errno; }

std::u16string SystemErrorSentence(uint32_t code) {
  // Like FormatMessageW, give nothing for a code the system has no sentence for.
  if (!strerrorname_np((int)code)) return std::u16string();
  char buffer[256];
  // This form of strerror_r returns the text and may leave buffer unused, so only the returned
  // pointer counts.
  const char* text = strerror_r((int)code, buffer, sizeof buffer);
  std::string line = std::string(text) + ".";
  return Utf8ToUtf16(line.data(), line.size());
}

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::u16string& path) {
  Close();
  int fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // open accepts a folder for reading, and only a later read would fail, so folders are turned
  // away here.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    // Set after close, which could change errno itself.
    errno = EISDIR;
    return false;
  }
  // The larger read-ahead only helps a file longer than the default one; for the many small
  // files of a release the call would cost more than it saves.
  if (st.st_size > kSequentialHintBytes) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  handle_ = fd;
  sizeAtOpen_ = (uint64_t)st.st_size;
  return true;
}

bool InputFile::Read(void* buffer, size_t capacity, size_t* got) {
  *got = 0;
  for (;;) {
    // One successful read ends the call, so *got may be less than capacity before the end of the
    // file; only 0 marks the end. A read interrupted by a signal is repeated.
    ssize_t n = read((int)handle_, buffer, capacity);
    if (n >= 0) {
      *got = (size_t)n;
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool InputFile::Seek(uint64_t offset) {
  // off_t is signed, so a larger offset would turn negative in the cast.
  if (offset > (uint64_t)INT64_MAX) return false;
  return lseek((int)handle_, (off_t)offset, SEEK_SET) == (off_t)offset;
}

void InputFile::Close() {
  if (handle_ == -1) return;
  close((int)handle_);
  handle_ = -1;
  sizeAtOpen_ = 0;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const std::u16string& path) { return Open(path, O_TRUNC); }

// With O_CREAT, O_EXCL makes the check and the creation one step, so two programs cannot both
// succeed.
bool OutputFile::CreateNew(const std::u16string& path) { return Open(path, O_EXCL); }

bool OutputFile::Open(const std::u16string& path, int how) {
  Close();
  int fd = open(Native(path).c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool OutputFile::Resume(const std::u16string& path, uint64_t keepBytes) {
  Close();
  if (keepBytes > (uint64_t)INT64_MAX) return false;
  int fd = open(Native(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  off_t keep = (off_t)keepBytes;
  // The size is checked before the cut because ftruncate would lengthen a shorter file with zeros:
  // keepBytes 4096 on a 3000-byte file must fail. ftruncate does not move the file position, hence
  // the lseek.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < keep || ftruncate(fd, keep) != 0 ||
      lseek(fd, keep, SEEK_SET) != keep) {
    int saved = errno;
    close(fd);
    errno = saved;
    return false;
  }
  handle_ = fd;
  return true;
}

// write may take only part of the data, so p and length move on by what was taken until nothing is
// left. An interrupted call is repeated, and length 0 succeeds without a call.
bool WriteAll(intptr_t handle, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = write((int)handle, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= (size_t)n;
  }
  return true;
}

bool OutputFile::Write(const void* data, size_t length) { return WriteAll(handle_, data, length); }

bool OutputFile::Flush() { return fsync((int)handle_) == 0; }

bool OutputFile::Close() {
  if (handle_ == -1) return true;
  bool ok = close((int)handle_) == 0;
  // Cleared even when close failed, since the number may soon belong to another file and must not
  // be closed twice. The destructor drops the result, so a caller who needs it calls Close itself.
  handle_ = -1;
  return ok;
}

}  // namespace platform
