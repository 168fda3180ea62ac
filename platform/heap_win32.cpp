#include "platform/heap.h"

namespace platform {

// The C runtime keeps one heap for all threads already.
void ShareOneHeap() {}

}  // namespace platform
