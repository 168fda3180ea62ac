// corvane: the launcher's engine on the command line.
#include <cstdio>

#include "platform/console_program.h"
#include "tools/cli/check_command.h"

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  if (!arguments.empty() && arguments[0] == "check") {
    arguments.erase(arguments.begin());
    return RunCheckCommand(arguments, stdout, stderr);
  }
  fputs(kCheckUsage, stderr);
  return 2;
}
