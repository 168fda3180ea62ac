// corvane-publish: turns the game team's master copy into the folder the update server offers.
#include <cstdio>

#include "platform/console_program.h"
#include "platform/interrupt.h"
#include "tools/publish/publish_command.h"

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  return RunPublishCommand(platform::ProgramArguments(argc, argv), stdout, stderr, platform::IsTerminal(stderr),
                           {platform::WatchInterrupts, platform::InterruptRequested});
}
