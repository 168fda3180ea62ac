// The Windows tests' hold on another program they watch through its window: the command line it
// was started with, and its work stopped where it stands while the window goes on painting.
#pragma once
#include <string>
#include <vector>

#include "tests/win32/driver/dialog_driver.h"

namespace driver {

// The command line of the program that owns the window; empty when it cannot be read.
std::u16string CommandLineOf(Window window);

// The 8.3 short form of an existing path, as old programs and shortcuts name it; empty when the
// system gives none.
std::u16string ShortPathOf(const std::u16string& path);

// Every thread of the window's program except the window's own, suspended for as long as this
// lives: a phase that would pass in a moment stays on the screen. Threads that start while the
// hold is taken are held too.
class HeldThreads {
 public:
  explicit HeldThreads(Window window);
  ~HeldThreads();
  HeldThreads(const HeldThreads&) = delete;
  HeldThreads& operator=(const HeldThreads&) = delete;

  size_t Count() const { return threads_.size(); }

 private:
  std::vector<uintptr_t> threads_;  // open handles, each suspended once
};

}  // namespace driver
