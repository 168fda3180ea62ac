// corvane-launcher.exe: the program a player starts from the game's folder. wWinMain, in order:
// the folder of the running file is the installation; one launcher per folder, through the named
// mutex of InstanceMutexName over the folder's canonical path (shell/startup.h), so that an 8.3
// short spelling, another letter case or a mapped drive find the same lock. A second start brings
// back the window of the launcher whose program runs from the same folder (launchers of other
// folders have windows of the same class) and ends with 0. "--after-update" waits up to 15 s for
// the launcher that started it, and the ".old" file a self-update left is deleted (its read-only
// flag cleared first; 20 tries, 150 ms apart). Then the folder check, the DPI, six fonts and the
// window, centred in the work area.
#include "win32ui/launcher_window.h"

#include <commctrl.h>

#include "res/resource_ids.h"
#include "shell/folder_check.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "support/case_fold.h"

namespace {

// Fixed size, no maximise box. The window paints its whole client area from an off-screen copy;
// clipping its children keeps that copy off the buttons and the progress bar, which would
// otherwise be painted over and drawn again after every refresh, flickering all through a
// download.
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

struct OwnFolderSearch {
  std::u16string folder;  // canonical
  HWND found = nullptr;
};

// The InstanceFolder of the program that owns the window; empty when it cannot be asked.
std::u16string ProgramFolderOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return {};
  wchar_t path[1024];
  DWORD length = 1024;
  BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  if (!named) return {};
  return InstanceFolder(InstallDirOf(std::u16string(reinterpret_cast<const char16_t*>(path), length)));
}

BOOL CALLBACK FindOwnFolderWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<OwnFolderSearch*>(context);
  wchar_t name[64];
  int length = GetClassNameW(window, name, 64);
  if (std::u16string_view(reinterpret_cast<const char16_t*>(name), length > 0 ? length : 0) != kWindowClassName) {
    return TRUE;
  }
  if (!EqualIgnoringCase(ProgramFolderOf(window), search->folder)) return TRUE;
  search->found = window;
  return FALSE;
}

// Another launcher owns the folder: bring its window back and leave. Launchers of other
// folders have windows of the same class, so the one to show is the one whose program runs from
// this folder.
void ShowOtherLauncher(const std::u16string& canonicalFolder) {
  OwnFolderSearch search{canonicalFolder};
  EnumWindows(FindOwnFolderWindow, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return;
  ShowWindow(search.found, SW_RESTORE);
  SetForegroundWindow(search.found);
}

bool AskAboutCrowdedFolder() {
  if (!FolderCheckAsks(gShell.installDir, gShell.launcherPath)) return true;
  std::u16string text = CrowdedFolderQuestion(gShell.installDir), caption(kLauncherCaption);
  return MessageBoxW(nullptr, win32ui::W(text), win32ui::W(caption), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
         IDYES;
}

void RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = win32ui::MainWindowProc;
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
  gShell.installDir = InstallDirOf(gShell.launcherPath);
  gShell.afterUpdate = HasAfterUpdateSwitch(reinterpret_cast<const char16_t*>(commandTail));

  // One folder has many spellings (short names, letter case, a mapped drive); the lock is named
  // after the one the file system gives.
  std::u16string canonicalFolder = InstanceFolder(gShell.installDir);
  std::u16string mutexName = InstanceMutexName(canonicalFolder);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win32ui::W(mutexName));
  if (mutex != nullptr && WaitForSingleObject(mutex, gShell.afterUpdate ? kAfterUpdateWaitMs : 0) == WAIT_TIMEOUT) {
    ShowOtherLauncher(canonicalFolder);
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
  win32ui::CreateUiFonts();
  RegisterMainClass(instance);

  RECT outer = {0, 0, ScaleToDpi(kClientWidth, gShell.dpi), ScaleToDpi(kClientHeight, gShell.dpi)};
  AdjustWindowRect(&outer, kWindowStyle, FALSE);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ScreenRect placed = CentredInWorkArea({work.left, work.top, work.right, work.bottom}, outer.right - outer.left,
                                        outer.bottom - outer.top);
  std::u16string caption(kLauncherCaption);
  HWND window = CreateWindowExW(0, reinterpret_cast<const wchar_t*>(kWindowClassName), win32ui::W(caption),
                                kWindowStyle, placed.left, placed.top, placed.right - placed.left,
                                placed.bottom - placed.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (mutex != nullptr) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return 0;
}
