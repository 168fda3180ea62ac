/*
 * Starts the game if its program exists and the graphics probe agrees, then closes the launcher;
 * after a failure the window stays open.
 */
#include "platform/files.h"
#include "platform/process.h"
#include "win32ui/launcher_window.h"
#include "shell/game_launch.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace win32ui {

namespace {

void ShowError(const std::u16string& text) {
  std::u16string caption(kLauncherCaption);
  MessageBoxW(Launcher().main, W(text), W(caption), MB_ICONERROR);
}

}  // namespace

void LaunchGame() {
  std::u16string path = GamePath(gShell.installDir);
  if (!platform::PathExists(path)) {
    ShowError(GameMissingText(path));
    return;
  }
  // False means the player did not answer Yes to the probe's question, so no further message is
  // due.
  if (!ProbeGraphics()) return;
  if (!platform::StartProcess(path, GameCommandLine(path), gShell.installDir)) {
    ShowError(GameStartFailedText(GetLastError()));
    return;
  }
  DestroyWindow(Launcher().main);
}

}  // namespace win32ui
