/*
 * Finds windows and operates them from outside with Win32 calls, and starts and ends the programs
 * that own them. Callers hold plain integer handles, which H and Of convert at the border with the
 * system. Searches enumerate top-level windows into a list, and the waiting functions repeat them
 * every 20 ms. Functions that send a message block until the window's thread has handled it, while
 * those that post return at once. A program handle from StartProgram stays open until EndProgram
 * closes it.
 */
#include "tests/win32/driver/dialog_driver.h"

#include <windows.h>

#include <thread>

namespace driver {

namespace {

HWND H(Window window) { return reinterpret_cast<HWND>(window); }
Window Of(HWND window) { return reinterpret_cast<Window>(window); }

struct DialogSearch {
  std::u16string caption;
  bool anyProcess;
  std::vector<HWND> found;
};

// Checks process and class before the caption, because reading the caption sends a message and
// would wait on the thread of each unrelated window. "#32770" is the system's class for dialogs.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<DialogSearch*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if ((!search->anyProcess && process != GetCurrentProcessId()) || ClassName(Of(window)) != u"#32770") return TRUE;
  if (Text(Of(window)) == search->caption) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> FindDialogs(std::u16string_view caption, bool anyProcess = false) {
  DialogSearch search{std::u16string(caption), anyProcess, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ClassSearch {
  std::u16string className;
  std::vector<HWND> found;
};

// Has no process check, so windows of other programs with the same class are found and counted
// too.
BOOL CALLBACK CollectOfClass(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ClassSearch*>(context);
  if (ClassName(Of(window)) == search->className) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> FindOfClass(std::u16string_view className) {
  ClassSearch search{std::u16string(className), {}};
  EnumWindows(CollectOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ChildSearch {
  HWND parent;
  std::vector<Window> found;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  // EnumChildWindows also visits nested descendants; this keeps direct children, so the edit field
  // inside a combo box is left out.
  if (GetParent(window) == search->parent) search->found.push_back(Of(window));
  return TRUE;
}

Rect FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The waiting loops add 20 per round to match this sleep, so the two numbers must change together.
void PollSleep() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

// Looks before it checks the time, so a timeout of 0 still looks once. With 50 it looks at 0, 20,
// 40 and 60 and then returns 0. Sleeps are counted, not clock time, so the real wait can be
// longer.
Window WaitForDialog(std::u16string_view caption, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    std::vector<HWND> found = FindDialogs(caption);
    if (!found.empty() && IsWindowVisible(found.front())) return Of(found.front());
    if (waited >= timeoutMs) return 0;
    PollSleep();
  }
}

// Same polling as WaitForDialog, but accepts dialogs of other processes, such as those of a
// program started here.
Window WaitForAnyDialog(std::u16string_view caption, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    std::vector<HWND> found = FindDialogs(caption, true);
    if (!found.empty() && IsWindowVisible(found.front())) return Of(found.front());
    if (waited >= timeoutMs) return 0;
    PollSleep();
  }
}

Window WaitForWindowOfClass(std::u16string_view className, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    for (HWND window : FindOfClass(className)) {
      if (IsWindowVisible(window)) return Of(window);
    }
    if (waited >= timeoutMs) return 0;
    PollSleep();
  }
}

int CountWindowsOfClass(std::u16string_view className) { return (int)FindOfClass(className).size(); }

std::vector<Window> WindowsOfClass(std::u16string_view className) {
  std::vector<Window> windows;
  for (HWND window : FindOfClass(className)) windows.push_back(Of(window));
  return windows;
}

// Waits for the window to be destroyed; a hidden one still counts as present.
bool WaitUntilGone(Window window, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (!IsWindow(H(window))) return true;
    if (waited >= timeoutMs) return false;
    PollSleep();
  }
}

int CountDialogs(std::u16string_view caption) { return (int)FindDialogs(caption).size(); }

Window Control(Window dialog, int id) { return Of(GetDlgItem(H(dialog), id)); }

std::vector<Window> Controls(Window dialog) {
  ChildSearch search{H(dialog), {}};
  EnumChildWindows(H(dialog), CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The cast to short restores the sign: an id reported as 65535 comes back as -1, the usual id of
// static text.
int ControlId(Window control) { return (int)(short)GetDlgCtrlID(H(control)); }

std::u16string ClassName(Window window) {
  wchar_t name[256];
  int n = GetClassNameW(H(window), name, 256);
  return std::u16string(reinterpret_cast<const char16_t*>(name), n > 0 ? n : 0);
}

std::u16string Text(Window window) {
  // WM_GETTEXT rather than GetWindowText, which does not ask a window of another thread.
  int length = (int)SendMessageW(H(window), WM_GETTEXTLENGTH, 0, 0);
  // One unit more than the text, because WM_GETTEXT counts the terminator in the size it is given
  // but not in the length it returns. The resize below then cuts to what was really copied.
  std::u16string text(length + 1, u'\0');
  int got = (int)SendMessageW(H(window), WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? got : 0);
  return text;
}

bool IsVisible(Window window) { return IsWindowVisible(H(window)) != 0; }

bool IsEnabled(Window window) { return IsWindowEnabled(H(window)) != 0; }

bool IsMinimised(Window window) { return IsIconic(H(window)) != 0; }

// Only asks for the change and doesn't wait, so IsMinimised may still be false just after it.
void Minimise(Window window) { ShowWindowAsync(H(window), SW_MINIMIZE); }

// Marks the window and its controls for painting and returns; the painting comes later, in the
// window's own thread.
void Redraw(Window window) { RedrawWindow(H(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN); }

// Unlike Redraw, leaves the children out and asks for the paint now. The empty message then
// returns only once the window's thread has answered it.
void RepaintOwnArea(Window window) {
  RedrawWindow(H(window), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  SendMessageW(H(window), WM_NULL, 0, 0);
}

void PostClose(Window window) { PostMessageW(H(window), WM_CLOSE, 0, 0); }

Program StartProgram(const std::u16string& path, const std::u16string& arguments, const std::u16string& folder) {
  std::u16string line = u"\"" + path + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
  // CreateProcessW may write into the command line it gets, so it needs a writable, terminated
  // copy rather than the string's own data.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(path.c_str()), buffer.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, reinterpret_cast<const wchar_t*>(folder.c_str()), &startup, &process)) {
    return 0;
  }
  // The thread handle isn't needed. The process handle goes to the caller, who must pass it to
  // EndProgram to release it.
  CloseHandle(process.hThread);
  return reinterpret_cast<Program>(process.hProcess);
}

// On a timeout it returns false and leaves exitCode untouched. The handle stays open either way.
bool WaitForExit(Program program, int timeoutMs, uint32_t* exitCode) {
  HANDLE process = reinterpret_cast<HANDLE>(program);
  if (WaitForSingleObject(process, (DWORD)timeoutMs) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  *exitCode = code;
  return true;
}

void EndProgram(Program program) {
  // Accepts the 0 that StartProgram returns on failure, so cleanup needs no check of its own.
  if (program == 0) return;
  HANDLE process = reinterpret_cast<HANDLE>(program);
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process, 99);
    // TerminateProcess returns before the process is gone, so this gives it up to five seconds to
    // end.
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}

// Changes this process's environment. StartProgram passes no environment block, so programs
// started afterwards inherit the value; those already running don't see it.
void SetEnvironment(const std::u16string& name, const std::u16string& value) {
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name.c_str()), reinterpret_cast<const wchar_t*>(value.c_str()));
}

uint32_t Style(Window window) { return (uint32_t)GetWindowLongPtrW(H(window), GWL_STYLE); }

Rect ScreenRect(Window window) {
  RECT r{};
  GetWindowRect(H(window), &r);
  return FromRect(r);
}

Rect ClientScreenRect(Window window) {
  RECT r{};
  GetClientRect(H(window), &r);
  // Maps two points, the rectangle's top-left and bottom-right corners, from client to screen
  // coordinates.
  MapWindowPoints(H(window), nullptr, reinterpret_cast<POINT*>(&r), 2);
  return FromRect(r);
}

// Measures without drawing. With wrap, lines break at width and the height grows; without it, the
// right edge becomes the width of the single line. Ampersands are measured as ordinary characters.
Rect TextExtent(Window control, int width, bool wrap) {
  std::u16string text = Text(control);
  HDC dc = GetDC(H(control));
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(H(control), WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, width, 0};
  DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.c_str()), (int)text.size(), &r,
            DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  // The font belongs to the control, so the old one is put back before the context is released.
  SelectObject(dc, old);
  ReleaseDC(H(control), dc);
  return FromRect(r);
}

std::vector<std::u16string> ComboItems(Window combo) {
  std::vector<std::u16string> items;
  // An error gives -1, so the loop doesn't run and the list is empty.
  int count = (int)SendMessageW(H(combo), CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    int length = (int)SendMessageW(H(combo), CB_GETLBTEXTLEN, i, 0);
    std::u16string text(length + 1, u'\0');
    int got = (int)SendMessageW(H(combo), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? got : 0);
    items.push_back(text);
  }
  return items;
}

int ComboSelection(Window combo) { return (int)SendMessageW(H(combo), CB_GETCURSEL, 0, 0); }

intptr_t ComboItemData(Window combo, int item) { return (intptr_t)SendMessageW(H(combo), CB_GETITEMDATA, item, 0); }

// Changes the selection without the notice a user's choice sends to the parent, so its handler for
// a changed selection doesn't run.
void SelectComboItem(Window combo, int item) { SendMessageW(H(combo), CB_SETCURSEL, item, 0); }

bool IsChecked(Window box) { return SendMessageW(H(box), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Returns after the click has been handled. If the handler opens a modal dialog, that is not until
// the dialog closes; PostClick is the one for that case.
void Click(Window control) { SendMessageW(H(control), BM_CLICK, 0, 0); }

void PostClick(Window control) { PostMessageW(H(control), BM_CLICK, 0, 0); }

// Delivers the timer message directly, so the handler runs now instead of after the interval.
void RunTimer(Window window, uintptr_t timerId) { SendMessageW(H(window), WM_TIMER, timerId, 0); }

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

Image CaptureWindow(Window window) {
  // Have the window and its controls paint now, and wait until its thread has done so.
  RedrawWindow(H(window), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  SendMessageW(H(window), WM_NULL, 0, 0);
  GdiFlush();
  return CaptureScreenOf(window);
}

// Copies pixels from the screen, so whatever covers the window is captured too. An empty rectangle
// gives an empty image.
Image CaptureScreenOf(Window window) {
  Image image;
  Rect r = ScreenRect(window);
  image.width = r.right - r.left;
  image.height = r.bottom - r.top;
  if (image.width <= 0 || image.height <= 0) return {};

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, image.width, image.height, screen, r.left, r.top, SRCCOPY);
  // Drawing calls may be batched; the flush makes sure the copy has reached the bitmap's memory
  // before it is read.
  GdiFlush();
  const uint8_t* bgra = static_cast<const uint8_t*>(bits);
  image.rgb.resize((size_t)image.width * image.height * 3);
  // Turns four bytes per pixel in blue, green, red order into three in red, green, blue: 10, 20,
  // 30, x becomes 30, 20, 10. Rows of 32-bit pixels have no padding, so one running index covers
  // the whole image.
  for (size_t i = 0; i < (size_t)image.width * image.height; ++i) {
    image.rgb[i * 3] = bgra[i * 4 + 2];
    image.rgb[i * 3 + 1] = bgra[i * 4 + 1];
    image.rgb[i * 3 + 2] = bgra[i * 4];
  }
  // The bitmap must be out of the context before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

}  // namespace driver
