// How much memory this process holds, for tests that check that a transfer without end is not
// buffered.
#pragma once
#include <cstdint>

namespace platform {

// The process's resident memory (its working set, on Windows) in bytes; 0 when the system cannot
// say.
uint64_t ResidentMemoryBytes();

}  // namespace platform
