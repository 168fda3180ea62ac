#include "platform/console_program.h"

#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/utf_convert.h"

namespace platform {

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) {
    const char16_t* text = reinterpret_cast<const char16_t*>(wide[i]);
    size_t length = 0;
    while (text[length]) ++length;
    arguments.push_back(Utf16ToUtf8(text, length));
  }
  LocalFree(wide);
  return arguments;
}

bool IsTerminal(FILE* stream) {
  // _isatty is also true for the NUL device; only a real console has a console mode.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void UseUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace platform
