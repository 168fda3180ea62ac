// Looks up many files one after another, most of them beside the one before (a release's files
// in manifest order), in a pass that changes none of their folders. The POSIX twin keeps the last
// file's folder open and looks each name up in it: the system then walks the installation
// folder's path once per folder instead of once per file, which for a release of 28,000 files in
// a few hundred folders is most of what an up-to-date start costs the system. Windows has no
// documented lookup relative to an open folder: its twin asks for each full path.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

class FolderLookup {
 public:
  FolderLookup() = default;
  ~FolderLookup();
  FolderLookup(const FolderLookup&) = delete;
  FolderLookup& operator=(const FolderLookup&) = delete;

  // As GetPathInfo(path, out). A folder that was removed or replaced since a lookup in it may
  // still be looked into as it was.
  bool GetInfo(const std::u16string& path, PathInfo* out);

 private:
  std::u16string folder_;  // of the last lookup, without its final separator
  bool opened_ = false;    // folder_ was tried: handle_ is open, or -1 when it could not be
  intptr_t handle_ = -1;
};

}  // namespace platform
