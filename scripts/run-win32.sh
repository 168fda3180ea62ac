#!/usr/bin/env bash
# Runs a 32-bit (i686) Windows program of the project, as shipped, under 32-bit Wine. This machine
# kind executes no 32-bit x86 code, so the 32-bit Linux half of Wine runs under qemu's i386
# user-mode emulation. The emulator is registered for 32-bit ELF programs only inside a private
# user and mount namespace that lives as long as the program: nothing changes for the rest of
# the machine. The prefix is .wine32 (scripts/wine-env.sh), made on first use.
#   scripts/run-win32.sh PROGRAM.exe [ARGUMENTS...]   exits with the program's exit code
#   scripts/run-win32.sh --stop                         ends the prefix's Wine server now
# Needs Linux 6.7 or later (binfmt_misc per namespace), wine32:i386
# (./scripts/install-packages.sh) and qemu 10 (./scripts/fetch-qemu.sh, fetched when missing).
# Exit code 125 means the program could not be started.
# qemu 10 is needed: bookworm's 7.2 breaks thread-local storage after a signal and takes most of a
# minute to start each Wine process. Emulated code runs 4 to 6 times slower than native. A new
# prefix takes 20 to 80 s; the Wine server stays up 30 s after the last program, so the next start
# takes about a second instead of several. Wine's background processes write to .wine32.log,
# never holding the caller's pipe open. Wine passes the environment (CORVANE_UPDATE_URL,
# CORVANE_TEST_*) on to the program. CORVANE_WIN32_WRAPPER=COMMAND runs COMMAND LOADER PROGRAM.exe
# [ARGUMENTS...] instead, once Wine is ready, e.g. to time the program alone (bench/wine_timed.py).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=${CORVANE_DEPS_DIR:-$root/.deps}
qemu=$deps/qemu/qemu-i386

die() { echo "run-win32.sh: $*" >&2; exit 125; }

[ $# -gt 0 ] || die "usage: scripts/run-win32.sh PROGRAM.exe [ARGUMENTS...] | --stop"
if [ "$1" = --stop ]; then
  source "$root/scripts/wine-env.sh" 32 --no-start
  stop_wine
  exit 0
fi

if [ -z "${CORVANE_WIN32_NAMESPACE:-}" ]; then
  IFS=. read -r major minor _ <<< "$(uname -r)"
  [ "$major" -gt 6 ] || { [ "$major" -eq 6 ] && [ "${minor%%[!0-9]*}" -ge 7 ]; } ||
    die "Linux $(uname -r) shares binfmt_misc with the whole machine; 6.7 or later is needed"
  [ -x /usr/lib/wine/wine ] || die "32-bit Wine is missing: run ./scripts/install-packages.sh"
  [ -x "$qemu" ] || "$root/scripts/fetch-qemu.sh" > /dev/null || die "qemu could not be fetched"
  CORVANE_WIN32_NAMESPACE=1 exec unshare --user --map-root-user --mount -- "$0" "$@"
  die "unshare failed"
fi

# Inside the namespace: its own binfmt_misc, where qemu takes 32-bit x86 ELF programs. With F
# the kernel opens the emulator now, so the program needs no access to it.
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || die "binfmt_misc could not be mounted"
magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":corvane-i386:M::$magic:$mask:$qemu:F" > /proc/sys/fs/binfmt_misc/register ||
  die "qemu could not be registered for 32-bit programs"

source "$root/scripts/wine-env.sh" 32 || die "the 32-bit Wine prefix is not usable"
exec ${CORVANE_WIN32_WRAPPER:+"$CORVANE_WIN32_WRAPPER"} "$wine_loader" "$@"
