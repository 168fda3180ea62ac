/*
 * Runs the main window around the status board that it shares with the update session. Creation
 * builds the controls, sets the refresh timer and starts the first session. Each tick takes a
 * snapshot of the board, lets DecideWindowView turn it into what to show, and repaints only where
 * text or button state changed. The play button starts a new session after a failure or launches
 * the game once it is up to date. Closing, launching and restarting all end in DestroyWindow,
 * whose WM_DESTROY stops the session and the message loop.
 */
#include "win32ui/launcher_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include "engine/session_thread.h"
#include "engine/update_session.h"
#include "win32ui/options_dialog.h"
#include "shell/messages.h"
#include "shell/shell_state.h"
#include "shell/window_layout.h"

namespace win32ui {

namespace {

constexpr wchar_t kHomePageUrl[] = L"" CORVANE_HOME_PAGE_URL;
constexpr wchar_t kRegisterPageUrl[] = L"" CORVANE_REGISTER_PAGE_URL;
constexpr wchar_t kChatInviteUrl[] = L"" CORVANE_CHAT_INVITE_URL;

void Invalidate(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void StartSession() {
  // Reset with each session, so that the speed after a retry is not worked out from the failed
  // session's samples.
  ResetSpeedSampler(Launcher().sampler, GetTickCount());
  StartUpdateSession(gShell.installDir, gShell.launcherPath);
}

void OpenLink(const wchar_t* url) { ShellExecuteW(Launcher().main, L"open", url, nullptr, nullptr, SW_SHOWNORMAL); }

void SetMarquee(HWND progress, bool wanted) {
  LONG style = GetWindowLongW(progress, GWL_STYLE);
  // Called at every refresh, so the style bit serves as the memory of the current mode, and the
  // animation is switched only when the mode changes.
  if (((style & PBS_MARQUEE) != 0) == wanted) return;
  SetWindowLongW(progress, GWL_STYLE, wanted ? (style | PBS_MARQUEE) : (style & ~PBS_MARQUEE));
  SendMessageW(progress, PBM_SETMARQUEE, wanted ? TRUE : FALSE, kMarqueeStepMs);
}

void RefreshFromBoard() {
  LauncherWindows& ui = Launcher();
  StatusBoard& board = Board();
  BoardSnapshot snapshot = TakeSnapshot(board, UpdateSessionRunning());
  WindowView view = DecideWindowView(snapshot, ui.sampler, GetTickCount());
  if (view.restart) {
    // DestroyWindow handles WM_DESTROY before it returns, and the child controls are gone by then,
    // so nothing below may run. OnClose is bypassed, so no question is asked.
    DestroyWindow(ui.main);
    return;
  }
  SendMessageW(ui.progress, PBM_SETPOS, view.position, 0);
  SetMarquee(ui.progress, view.marquee);
  if (view.detail != ui.detailText) {
    ui.detailText = view.detail;
    Invalidate(ui.main);
  }
  std::u16string status = GetStatus(board);
  // Asked from the control itself, since the play button is created disabled and no stored copy of
  // that state exists.
  bool enabled = IsWindowEnabled(ui.play) != 0;
  // The button also follows the end of a failed session's thread, which moves no text.
  if (status != ui.seenStatus || (int)snapshot.phase != ui.seenPhase || enabled != view.buttonEnabled) {
    ui.seenStatus = status;
    ui.seenPhase = (int)snapshot.phase;
    Invalidate(ui.main);
    EnableWindow(ui.play, view.buttonEnabled);
    SetWindowTextW(ui.play, W(std::u16string(view.buttonLabel)));
    InvalidateRect(ui.play, nullptr, FALSE);
  }
}

void CreateControls(HWND window) {
  LauncherWindows& ui = Launcher();
  RECT client;
  GetClientRect(window, &client);
  HINSTANCE instance = (HINSTANCE)GetWindowLongPtrW(window, GWLP_HINSTANCE);
  auto controls = PlaceControls(client.right, client.bottom, gShell.dpi);
  for (const ControlPlacement& c : controls) {
    const ScreenRect& r = c.rect;
    // Id 0 marks the progress bar; every other placement becomes an owner-drawn button. The play
    // button starts disabled until a refresh enables it.
    bool progress = c.id == 0;
    DWORD style = WS_CHILD | WS_VISIBLE | (progress ? PBS_SMOOTH : BS_OWNERDRAW) | (c.id == kIdPlay ? WS_DISABLED : 0);
    std::u16string text(c.text);
    HWND control = CreateWindowExW(0, progress ? PROGRESS_CLASSW : L"BUTTON", W(text), style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, window, (HMENU)(INT_PTR)c.id, instance, nullptr);
    if (progress) {
      ui.progress = control;
      SendMessageW(control, PBM_SETRANGE32, 0, kProgressRange);
    } else if (c.id == kIdPlay) {
      ui.play = control;
    } else {
      // The slot is the distance from kIdWeb, so the link ids must follow it without gaps and fit
      // the four slots.
      ui.links[c.id - kIdWeb] = control;
    }
  }
}

void OnCommand(int id) {
  switch (id) {
    case kIdPlay: {
      // The phase now, not the label: a press may come before the refresh that follows a change.
      UpdatePhase phase = GetPhase(Board());
      if (phase == UpdatePhase::Failed) {
        // The phase can read Failed while the session's thread is still ending; a press in that
        // moment does nothing, so two sessions never overlap.
        if (!UpdateSessionRunning()) StartSession();
      } else if (phase == UpdatePhase::UpToDate) {
        LaunchGame();
      }
      break;
    }
    case kIdWeb:
      OpenLink(kHomePageUrl);
      break;
    case kIdRegister:
      OpenLink(kRegisterPageUrl);
      break;
    case kIdChat:
      OpenLink(kChatInviteUrl);
      break;
    case kIdOptions:
      OptionsDialog(Launcher().main);
      break;
  }
}

// Asks only while a download is running; every answer but Yes, a failed message box included,
// keeps the window open.
void OnClose(HWND window) {
  if (GetPhase(Board()) == UpdatePhase::Downloading) {
    std::u16string caption(kLauncherCaption), text(kCloseDuringDownload);
    if (MessageBoxW(window, W(text), W(caption), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  DestroyWindow(window);
}

}  // namespace

LauncherWindows& Launcher() {
  static LauncherWindows windows;
  return windows;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Stored here because CreateWindowExW has not returned yet, while later steps already reach
      // the window through Launcher().
      Launcher().main = window;
      CreateControls(window);
      SetTimer(window, kRefreshTimerId, kRefreshIntervalMs, nullptr);
      StartSession();
      return 0;
    case WM_TIMER:
      RefreshFromBoard();
      return 0;
    case WM_PAINT:
      PaintMainWindow(window);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased: the paint covers the whole client area, and erasing it
      // first would flicker.
      return 1;
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      OnClose(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kRefreshTimerId);
      // Set before the wait, so that the session has been told to stop while this thread waits for
      // it, with kWorkerStopWaitMs as the limit. The timer is already off, so no further ticks are
      // due.
      Board().cancelRequested.store(true);
      WaitForUpdateSession(kWorkerStopWaitMs);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win32ui
