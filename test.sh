#!/usr/bin/env bash
# Installs what the project needs, builds every target and runs every test: the Linux tests under
# AddressSanitizer and UndefinedBehaviorSanitizer and the threaded ones under ThreadSanitizer,
# the shipped 32-bit Windows test program under 32-bit Wine (scripts/run-win32.sh), the demo, and
# the fuzzers of every reader of outside input for a bounded time. Every run has a time limit.
# Exits non-zero on any failure and ends with "N passed, N failed".
# CORVANE_WIN64_TWIN=1 also builds the x86-64 twin and runs its tests under 64-bit Wine, natively:
# a way to tell a fault of the code from one of the emulator.
#
#   ./test.sh [PHASE...]   the phases, always in this order: build linux windows launcher process
#                          fuzz (every one when none is named). Each is tests/phases/PHASE.sh;
#                          the others use what "build" made, e.g. ./test.sh build linux
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
phases=(build linux windows launcher process fuzz)
for phase in "$@"; do
  [[ " ${phases[*]} " == *" $phase "* ]] || { echo "test.sh: no phase \"$phase\"; the phases: ${phases[*]}" >&2; exit 2; }
done
source tests/phases/common.sh

for phase in "${phases[@]}"; do
  [ $# -eq 0 ] || [[ " $* " == *" $phase "* ]] || continue
  case $phase in
    build) ;;
    fuzz) test_environment ;;
    *) start_test_servers; test_environment ;;
  esac
  source "tests/phases/$phase.sh"
done

step "done"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
