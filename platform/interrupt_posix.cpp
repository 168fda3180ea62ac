/*
 * Turns SIGINT and SIGTERM into a flag that the program polls.
 */
#include "platform/interrupt.h"

#include <signal.h>

namespace platform {

namespace {

// The handler can interrupt any instruction, so the flag's type must be written in one step.
volatile sig_atomic_t gInterrupted = 0;

void NoteInterrupt(int) { gInterrupted = 1; }

}  // namespace

void WatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return gInterrupted != 0; }

}  // namespace platform
