#include "platform/heap.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ShareOneHeap() {
#if defined(__GLIBC__)
  // glibc gives threads arenas of their own, up to eight per core; the session's threads allocate
  // little and rarely, so one arena costs no measurable contention.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace platform
