// The start-up decisions that need no window system: where the installation is, the name that
// keeps one launcher per folder, what the self-update left behind, the DPI scale and where the
// window goes. The Windows entry point makes the calls around them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char16_t kWindowClassName[] = u"CorvaneLauncherWin7";
inline constexpr int kClientWidth = 620;  // logical pixels
inline constexpr int kClientHeight = 360;
// How long a launcher started by a self-update waits for the one that started it.
inline constexpr uint32_t kAfterUpdateWaitMs = 15000;
// A leftover executable still locked by the ending launcher is retried this often, this far apart.
inline constexpr int kLeftoverDeleteAttempts = 20;
inline constexpr uint32_t kLeftoverRetryMs = 150;

// The launcher's folder: the path up to its last backslash, or the whole path without one.
std::u16string InstallDirOf(std::u16string_view launcherPath);
// The command-line tail holds "--after-update" anywhere (case-sensitive); null holds nothing.
bool HasAfterUpdateSwitch(const char16_t* commandTail);
// The installation folder as the file system names it (platform::CanonicalPath): one answer for
// every spelling of the folder, whether an 8.3 short name, another letter case or a mapped drive.
// The single-instance lock and the search for the other launcher's window go by it.
std::u16string InstanceFolder(const std::u16string& installDir);
// "CorvaneLauncherWin7_%08x" with the FNV-1a hash of the folder's UTF-16 units, each folded to
// its case-free form (support/case_fold.h). Give it the InstanceFolder.
std::u16string InstanceMutexName(std::u16string_view folder);

// Screen DPI as the shell uses it: never below 96.
int ShellDpi(int reportedDpi);
// logical × dpi / 96, rounded to the nearest integer, halves away from zero.
int ScaleToDpi(int logical, int dpi);

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenRect&) const = default;
};
// Top-left corner of a window of outer size width × height centred in the work area (divisions
// truncate toward zero).
ScreenRect CentredInWorkArea(const ScreenRect& work, int width, int height);

// Deletes the executable a self-update moved aside, retrying while it is locked. True when it is
// gone (or never was); false leaves it for the next start.
bool RemoveLeftoverLauncher(const std::u16string& launcherPath);

enum class UiFont { Title, Subtitle, Status, Small, Button, Play, Count };
struct FontSpec {
  const char16_t* face;
  int size;  // logical character height
  int weight;
};
// In the order they are created.
inline constexpr FontSpec kFontSpecs[(int)UiFont::Count] = {
    {u"Georgia", 38, 700}, {u"Segoe UI", 15, 400}, {u"Segoe UI", 16, 400},
    {u"Segoe UI", 13, 400}, {u"Segoe UI", 14, 600}, {u"Georgia", 22, 700},
};
