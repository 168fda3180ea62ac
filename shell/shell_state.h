// The shell's process-wide state, set once at start-up on the main thread and read by the parts
// of the shell that need to know where the installation is.
#pragma once
#include <string>

struct ShellState {
  // The launcher's folder, which is the game installation, without a trailing separator.
  std::u16string installDir;
  // The running launcher's own file.
  std::u16string launcherPath;
  // Started by a self-update: wait for the launcher that started this one.
  bool afterUpdate = false;
  // The screen's horizontal pixels per logical inch, never below 96.
  int dpi = 96;
};

inline ShellState gShell;
