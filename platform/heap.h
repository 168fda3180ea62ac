// How the process's threads share the C heap.
#pragma once

namespace platform {

// Lets every thread allocate from one heap, so that memory one thread frees (a large manifest's
// tree, say) serves the next thread's allocations instead of each download thread growing a heap
// of its own. Call before the threads start; later calls change nothing.
void ShareOneHeap();

}  // namespace platform
