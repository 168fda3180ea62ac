// The board as a console shows it: on a terminal one line with a progress bar, rewritten in
// place and kept when the phase changes; elsewhere (a file, a pipe) one line per change.
#pragma once
#include <cstdio>
#include <string>

#include "shell/window_view.h"

class ConsoleProgress {
 public:
  ConsoleProgress(FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // status: the status line, or the error text after a failure.
  void Show(UpdatePhase phase, const std::u16string& status, const WindowView& view);
  // Ends a line left open on a terminal.
  void Finish();

 private:
  FILE* out_;
  bool terminal_;
  bool lineOpen_ = false;
  size_t shownLength_ = 0;
  int32_t shownPhase_ = -1;
  std::u16string shownText_;
  uint32_t refreshes_ = 0;
};
