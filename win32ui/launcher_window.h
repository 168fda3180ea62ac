// The launcher's main window on Windows: its handles and fonts, the window procedure and its
// 150 ms refresh (main_window.cpp), the double-buffered painting and owner-drawn buttons
// (window_paint.cpp; the window clips its children, so its paint never covers the buttons and the
// progress bar, which would otherwise flicker at every refresh), the WGL probe (graphics_probe.cpp)
// and the game launch (game_launch.cpp). The decisions they act on live in shell/ and are tested
// on both targets without a window system (tests/shell_startup_test.cpp,
// tests/window_view_test.cpp): start-up (shell/startup.h), the crowded folder
// (shell/folder_check.h), the OpenGL 3.3 test and its report (shell/graphics_check.h), the game's
// path and command line (shell/game_launch.h), colours, rectangles and button looks as data
// (shell/window_layout.h) and what a refresh shows (shell/window_view.h).
#pragma once
#include <windows.h>

#include <string>

#include "shell/startup.h"
#include "shell/window_view.h"

namespace win32ui {

struct LauncherWindows {
  HWND main = nullptr;
  HWND progress = nullptr;
  HWND play = nullptr;
  HWND links[4] = {};
  HFONT fonts[(int)UiFont::Count] = {};
  // What the last refresh showed.
  std::u16string detailText;
  std::u16string seenStatus;
  int seenPhase = -1;  // matches no phase: the first refresh always sets the button
  SpeedSampler sampler;
};

// The process's one main window.
LauncherWindows& Launcher();

inline const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Creates the six fonts at gShell.dpi.
void CreateUiFonts();

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintMainWindow(HWND window);
void DrawButton(const DRAWITEMSTRUCT& item);

// True to start the game. Writes the graphics report and asks below OpenGL 3.3.
bool ProbeGraphics();
// Starts "Main.exe" and closes the launcher, or tells the player why not.
void LaunchGame();

}  // namespace win32ui
