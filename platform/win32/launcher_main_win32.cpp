// corvane-launcher.exe: the program a player starts from the game's folder.
#include "platform/win32/launcher_window.h"

#include <commctrl.h>

#include "res/resource_ids.h"
#include "shell/folder_check.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace {

// No sizing border or maximize box, so the player cannot resize the window. AdjustWindowRect and
// CreateWindowExW must get this same style, or the client area comes out a different size.
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Another launcher owns the folder: bring its window back and leave.
void ShowOtherLauncher() {
  HWND other = FindWindowW(reinterpret_cast<const wchar_t*>(kWindowClassName), nullptr);
  if (other == nullptr) return;
  ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(other);
}

// True means carry on: either there is nothing to ask or the player chose Yes. No is the default
// button, so a hasty Enter leaves the launcher.
bool AskAboutCrowdedFolder() {
  if (!FolderCheckAsks(gShell.installDir, gShell.launcherPath)) return true;
  std::u16string text = CrowdedFolderQuestion(gShell.installDir), caption(kLauncherCaption);
  return MessageBoxW(nullptr, platform::W(text), platform::W(caption), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
         IDYES;
}

void RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = platform::MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_LAUNCHER));
  windowClass.hIconSm = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDI_LAUNCHER), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = reinterpret_cast<const wchar_t*>(kWindowClassName);
  RegisterClassExW(&windowClass);  // a failure shows when the window cannot be created
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandTail, int showCommand) {
  wchar_t module[520];
  DWORD length = GetModuleFileNameW(nullptr, module, 520);
  gShell.launcherPath.assign(reinterpret_cast<const char16_t*>(module), length);
  // The folder comes from launcherPath and the mutex name from the folder, so this order matters.
  gShell.installDir = InstallDirOf(gShell.launcherPath);
  gShell.afterUpdate = HasAfterUpdateSwitch(reinterpret_cast<const char16_t*>(commandTail));

  std::u16string mutexName = InstanceMutexName(gShell.installDir);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, platform::W(mutexName));
  // The mutex is created unowned and this wait takes it. A normal start waits 0 ms and gives way
  // at once; a start after an update gives the current holder kAfterUpdateWaitMs to let go. Only a
  // timeout turns back: a mutex abandoned by a process that ended counts as taken, and if none
  // could be created the launcher runs without the check.
  if (mutex != nullptr && WaitForSingleObject(mutex, gShell.afterUpdate ? kAfterUpdateWaitMs : 0) == WAIT_TIMEOUT) {
    ShowOtherLauncher();
    // Closed but not released, because the wait never gave ownership.
    CloseHandle(mutex);
    return 0;
  }

  RemoveLeftoverLauncher(gShell.launcherPath);

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  if (!AskAboutCrowdedFolder()) {
    if (mutex != nullptr) {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
    return 0;
  }

  HDC screen = GetDC(nullptr);
  gShell.dpi = ShellDpi(GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  platform::CreateUiFonts();
  RegisterMainClass(instance);

  // The constants describe the client area, and AdjustWindowRect grows the rectangle around it.
  // Its left and top may become negative, so only the differences are used, as width and height.
  RECT outer = {0, 0, ScaleToDpi(kClientWidth, gShell.dpi), ScaleToDpi(kClientHeight, gShell.dpi)};
  AdjustWindowRect(&outer, kWindowStyle, FALSE);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ScreenRect placed = CentredInWorkArea({work.left, work.top, work.right, work.bottom}, outer.right - outer.left,
                                        outer.bottom - outer.top);
  std::u16string caption(kLauncherCaption);
  HWND window = CreateWindowExW(0, reinterpret_cast<const wchar_t*>(kWindowClassName), platform::W(caption),
                                kWindowStyle, placed.left, placed.top, placed.right - placed.left,
                                placed.bottom - placed.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with 0 ends the loop on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Gives the window's controls dialog keys such as Tab. A message handled here must not be
    // translated or dispatched again.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (mutex != nullptr) {
    // Held until the message loop has ended; a mutex can be released only by the thread that took
    // it, which is this one.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return 0;
}
