// The launcher's main window on Windows: its handles and fonts, the window procedure, the
// painting, the graphics probe and the game launch. The decisions they act on live in shell/.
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
