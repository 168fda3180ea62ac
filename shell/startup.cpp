#include "shell/startup.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "pipeline/self_update.h"
#include "support/case_fold.h"
#include "support/text.h"

std::u16string InstallDirOf(std::u16string_view launcherPath) {
  size_t slash = launcherPath.find_last_of(u'\\');
  if (slash == std::u16string_view::npos) return std::u16string(launcherPath);
  return std::u16string(launcherPath.substr(0, slash));
}

bool HasAfterUpdateSwitch(const char16_t* commandTail) {
  if (commandTail == nullptr) return false;
  return std::u16string_view(commandTail).find(kAfterUpdateSwitch) != std::u16string_view::npos;
}

std::u16string InstanceFolder(const std::u16string& installDir) { return platform::CanonicalPath(installDir); }

std::u16string InstanceMutexName(std::u16string_view folder) {
  uint32_t hash = 0x811C9DC5u;
  for (char16_t unit : folder) {
    // Every letter folds, as the file system ignores its case: C:\Juegos\ÁRBOL and c:\juegos\árbol
    // are one folder, so both spellings must find the same lock.
    hash ^= FoldCaseUnit(unit);
    hash *= 0x01000193u;
  }
  char name[40];
  snprintf(name, sizeof name, "CorvaneLauncherWin7_%08x", (unsigned)hash);
  return Utf8ToWide(name);
}

int ShellDpi(int reportedDpi) { return reportedDpi < 96 ? 96 : reportedDpi; }

int ScaleToDpi(int logical, int dpi) {
  int64_t product = (int64_t)logical * dpi;
  int64_t half = product >= 0 ? 48 : -48;
  return (int)((product + half) / 96);
}

ScreenRect CentredInWorkArea(const ScreenRect& work, int width, int height) {
  int x = work.left + (work.right - work.left - width) / 2;
  int y = work.top + (work.bottom - work.top - height) / 2;
  return {x, y, x + width, y + height};
}

bool RemoveLeftoverLauncher(const std::u16string& launcherPath) {
  std::u16string leftover = launcherPath + kOldLauncherSuffix;
  for (int attempt = 0; attempt < kLeftoverDeleteAttempts; ++attempt) {
    if (!platform::PathExists(leftover)) return true;
    // An unpacker may have left the launcher read-only, and the rename kept the flag: it would
    // refuse every attempt.
    platform::MakeAttributesNormal(leftover);
    if (platform::DeleteRegularFile(leftover)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kLeftoverRetryMs));
  }
  return false;
}
