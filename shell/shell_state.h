// The shell's process-wide state, set once at start-up on the main thread and read by the parts
// of the shell that need to know where the installation is.
#pragma once
#include <string>

struct ShellState {
  // The launcher's folder, which is the game installation, without a trailing separator.
  std::u16string installDir;
};

inline ShellState gShell;
