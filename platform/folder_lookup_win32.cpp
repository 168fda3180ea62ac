#include "platform/folder_lookup.h"

namespace platform {

FolderLookup::~FolderLookup() = default;

// Every lookup goes by its full path: the documented calls offer none relative to an open folder.
bool FolderLookup::GetInfo(const std::u16string& path, PathInfo* out) { return GetPathInfo(path, out); }

}  // namespace platform
