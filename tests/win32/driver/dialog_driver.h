// The Windows tests' hands and eyes: finds the process's dialogs and their controls, reads and
// changes them as a player would, measures where they are and takes a picture of the screen.
// Every call may come from another thread than the dialog's; nothing here waits on a modal loop.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

using Window = uintptr_t;  // 0: none

// A top-level dialog of this process with exactly this caption, polled until timeoutMs passes.
Window WaitForDialog(std::u16string_view caption, int timeoutMs);
// The same for a dialog (a message box) of any process.
Window WaitForAnyDialog(std::u16string_view caption, int timeoutMs);
// A visible top-level window of this class, of any process.
Window WaitForWindowOfClass(std::u16string_view className, int timeoutMs);
// Every top-level window of this class, of any process.
int CountWindowsOfClass(std::u16string_view className);
std::vector<Window> WindowsOfClass(std::u16string_view className);
bool WaitUntilGone(Window window, int timeoutMs);
// How many top-level dialogs of this process have this caption right now.
int CountDialogs(std::u16string_view caption);

Window Control(Window dialog, int id);
std::vector<Window> Controls(Window dialog);  // its own child windows, in creation order
int ControlId(Window control);
std::u16string ClassName(Window window);
std::u16string Text(Window window);
bool IsVisible(Window window);
bool IsEnabled(Window window);
bool IsMinimised(Window window);
void Minimise(Window window);
// Asks the window and its controls to paint again; returns at once.
void Redraw(Window window);
// The window paints its own client area again, now, and its controls are not asked to: what a
// refresh of the window alone leaves on the screen. Returns when the painting is done.
void RepaintOwnArea(Window window);
// The window's timer handled once, now, as if it had fired; returns when it has been handled.
void RunTimer(Window window, uintptr_t timerId);
// Asks the window to close, as its close box does; returns at once.
void PostClose(Window window);
uint32_t Style(Window window);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Rect ScreenRect(Window window);
Rect ClientScreenRect(Window window);
// The size the control's text needs in its own font, wrapped at width when wrap is set.
Rect TextExtent(Window control, int width, bool wrap);

std::vector<std::u16string> ComboItems(Window combo);
int ComboSelection(Window combo);  // -1 for none
intptr_t ComboItemData(Window combo, int item);
void SelectComboItem(Window combo, int item);
bool IsChecked(Window box);
// A click that returns when the control has handled it; for check boxes.
void Click(Window control);
// A click left in the control's queue; for buttons whose handling opens a modal box.
void PostClick(Window control);

// Another program, started with a command line and a current folder; 0 when it could not start.
using Program = uintptr_t;
Program StartProgram(const std::u16string& path, const std::u16string& arguments, const std::u16string& folder);
// True with its exit code when it ended within timeoutMs.
bool WaitForExit(Program program, int timeoutMs, uint32_t* exitCode);
// Ends it if it still runs, and lets go of it.
void EndProgram(Program program);
// For programs started afterwards.
void SetEnvironment(const std::u16string& name, const std::u16string& value);

int ScreenDpi();
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes per pixel
};
// What the screen shows in the window's rectangle, after the window has painted itself.
Image CaptureWindow(Window window);
// What the screen shows in the window's rectangle now, without asking it to paint; for a window
// of another process, which paints on its own time.
Image CaptureScreenOf(Window window);

}  // namespace driver
