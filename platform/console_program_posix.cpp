/*
 * Hands over argv's bytes unconverted, skipping the program's name, and leaves the terminal's
 * encoding as it is.
 */
#include "platform/console_program.h"

#include <unistd.h>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  return arguments;
}

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

void UseUtf8Console() {}

}  // namespace platform
