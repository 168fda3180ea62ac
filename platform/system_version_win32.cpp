/*
 * Finds RtlGetVersion at run time in the ntdll already loaded and copies out its three numbers; on
 * failure version stays untouched.
 */
#include "platform/system_version.h"

#include <windows.h>

namespace platform {

bool ReadSystemVersion(SystemVersion& version) {
  // GetVersionExW answers what the manifest declares; ntdll's RtlGetVersion tells the truth.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  // This takes no reference on the module, so nothing is released later.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return false;
  auto rtlGetVersion =
      reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!rtlGetVersion) return false;
  OSVERSIONINFOW info = {};
  // The size tells the call which form of the structure it is given.
  info.dwOSVersionInfoSize = sizeof info;
  if (rtlGetVersion(&info) != 0) return false;
  version = SystemVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  return true;
}

}  // namespace platform
