// An exception that leaves the function a thread runs ends the whole process (std::terminate), and
// in a 32-bit process memory can run out almost anywhere. Every thread an update session starts
// runs its work through RunCatching; what it caught is then reported, or handed to the thread that
// waits for it, instead of ending the launcher.
#pragma once
#include <exception>

// Null when work returned normally; otherwise what it threw.
template <typename Work>
std::exception_ptr RunCatching(Work&& work) noexcept {
  try {
    work();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}
