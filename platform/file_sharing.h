// Holding a file open the way another program might, to see how the launcher copes with it.
// Windows enforces share modes; POSIX has none, so there the file is merely held open.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// True where an open without read sharing keeps every other open for reading out.
bool ShareModesAreEnforced();

// Marks a file read-only, as a user or an installer might leave it.
bool MarkReadOnly(const std::u16string& path);

// Sets a file's last-write time (100 ns units since 1601-01-01 UTC, as files.h reads it back), as a
// power cut can leave a file: the time of the last write, with other bytes than were written.
bool SetWriteTime(const std::u16string& path, uint64_t writeTime);

// Gives a file the POSIX permission bits mode (as chmod does), as a copy made with the system's
// defaults or a careless chmod leaves a file. Windows has no such bits: false there.
bool SetPermissionBits(const std::u16string& path, unsigned mode);

// Makes link a symbolic link to the file target, as a developer may leave one in a master copy.
// False when no link was made (Windows grants it to administrators and, from Windows 10, in
// developer mode; Wine makes none).
bool MakeFileLink(const std::u16string& link, const std::u16string& target);

// Writes bytes over an existing file's own bytes from offset on, in place and sharing the file with
// every other open, as another program may edit a file while the launcher reads it.
bool OverwriteInPlace(const std::u16string& path, uint64_t offset, const std::string& bytes);

// Holds a file open for reading and writing without sharing it with anyone.
class UnsharedFile {
 public:
  UnsharedFile() = default;
  ~UnsharedFile();
  UnsharedFile(const UnsharedFile&) = delete;
  UnsharedFile& operator=(const UnsharedFile&) = delete;

  bool Open(const std::u16string& path);
  void Close();

 private:
  intptr_t handle_ = -1;
};

}  // namespace platform
