// Writing every byte to a file the platform twins hold open, for their own writers (OutputFile,
// and the owner-only files of platform/private_file.h), which open their files differently.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// handle is the system's own (a descriptor on POSIX, a HANDLE on Windows), as OutputFile keeps it.
// Short writes and interrupted ones are carried on; false on a real error (LastErrorCode).
bool WriteAll(intptr_t handle, const void* data, size_t length);

}  // namespace platform
