// File and folder calls. Paths are the system's local paths: UTF-16, absolute, backslash
// separated. The POSIX twin maps each backslash to a slash, so one path form serves both.
// Failing calls leave their reason in LastErrorCode(), to be shown with SystemErrorText.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

struct PathInfo {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // 100 ns units since 1601-01-01 UTC, as Windows counts
  bool isDirectory = false;
  bool readOnly = false;
};

// False when nothing exists at the path.
bool GetPathInfo(const std::u16string& path, PathInfo* out);
bool PathExists(const std::u16string& path);
bool CreateFolder(const std::u16string& path);
bool DeleteRegularFile(const std::u16string& path);
bool ClearReadOnly(const std::u16string& path);
// Leaves a file with normal attributes only: no read-only flag, and on Windows neither hidden nor
// system, which would make a create-always open of it fail.
bool MakeAttributesNormal(const std::u16string& path);
// Renames over an existing target in one step. On Windows another program (an antivirus scanning
// the new file, the game still running) may hold either file for a moment: a rename refused for
// a sharing or access reason is tried again for about two seconds before it fails. POSIX renames
// are never refused that way.
bool MoveReplacing(const std::u16string& from, const std::u16string& to);
// Standard buffered stream on a wide path; mode as for fopen ("rb", "wb", "ab").
FILE* OpenStream(const std::u16string& path, const char* mode);
bool FreeDiskSpace(const std::u16string& folder, uint64_t* bytes);
// A fresh empty folder for scratch files; the caller removes it.
std::u16string MakeTempFolder();
// Removes a folder and everything below it; used by tools and tests.
void RemoveTree(const std::u16string& path);

uint32_t LastErrorCode();
// The system's own sentence for an error code, as it gives it (line end included), or empty.
std::u16string SystemErrorSentence(uint32_t code);

// Sequential reader of one file that others may go on reading and writing meanwhile.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool Open(const std::u16string& path);
  // The file's size when it was opened; it may change while it is read.
  uint64_t SizeAtOpen() const { return sizeAtOpen_; }
  // False on a read error; *got is 0 at the end of the file.
  bool Read(void* buffer, size_t capacity, size_t* got);
  // The next Read starts offset bytes from the file's start.
  bool Seek(uint64_t offset);
  void Close();

 private:
  intptr_t handle_ = -1;
  uint64_t sizeAtOpen_ = 0;
};

// Writer of a new file (created or truncated), or of the start of an existing one (Resume),
// unshared while open.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const std::u16string& path);
  // Creates the file only where nothing is in its place yet; false when something is (or when its
  // folder is missing), without touching it.
  bool CreateNew(const std::u16string& path);
  // Opens an existing file, cuts it to its first keepBytes bytes and places the next Write right
  // after them; false when the file is missing, holds fewer bytes or cannot be cut.
  bool Resume(const std::u16string& path, uint64_t keepBytes);
  bool Write(const void* data, size_t length);
  // Asks the system to put what was written on the disk itself before it returns.
  bool Flush();
  // False when the data could not be committed; the file is closed either way.
  bool Close();
  bool IsOpen() const { return handle_ != -1; }

 private:
  // Create and CreateNew: the system's flag for what happens when the file exists.
  bool Open(const std::u16string& path, int how);

  intptr_t handle_ = -1;
};

}  // namespace platform
