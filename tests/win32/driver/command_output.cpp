/*
 * Runs a command through a pipe and gathers its output, unaltered by the binary mode, until the
 * tool closes its end.
 */
#include "tests/win32/driver/command_output.h"

#include <cstdio>

#include "platform/native_path.h"

namespace driver {

bool RunForOutput(const std::u16string& commandLine, std::string* output) {
  output->clear();
  FILE* pipe = _wpopen(platform::W(commandLine), L"rb");
  if (!pipe) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
  // Waits for the tool to end.
  return _pclose(pipe) == 0;
}

}  // namespace driver
