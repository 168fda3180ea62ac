// corvane: the launcher's engine on the command line.
#include <cstdio>

#include "platform/console_program.h"
#include "tools/cli/check_command.h"
#include "tools/common/version_text.h"

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    fputs(kCheckUsage, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    fputs(VersionText("corvane").c_str(), stdout);
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "check") {
    arguments.erase(arguments.begin());
    return RunCheckCommand(arguments, stdout, stderr);
  }
  fputs(kCheckUsage, stderr);
  return 2;
}
