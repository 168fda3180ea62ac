#include "platform/process.h"

#include <windows.h>

#include <vector>

namespace platform {

bool StartProcess(const std::u16string& application, const std::u16string& commandLine,
                  const std::u16string& currentDir) {
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(application.c_str()), line.data(), nullptr, nullptr, FALSE,
                      0, nullptr, reinterpret_cast<const wchar_t*>(currentDir.c_str()), &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace platform
