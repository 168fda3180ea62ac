#!/usr/bin/env bash
# Sourced: sets up one of the project's own quiet Wine prefixes, which report Windows 7, and
# defines run_wine, stop_wine and wine_loader (the loader program, for `timeout` and the like).
#   source scripts/wine-env.sh        the 64-bit prefix in .wine (the x86-64 test build)
#   source scripts/wine-env.sh 32     the 32-bit prefix in .wine32; its programs need qemu's i386
#                                     emulation, so use it through scripts/run-win32.sh only
#   ... --no-start                    only the settings and functions
# The prefix is made on first use and marked ready only when wineboot and the registry change
# worked and Wine then reports Windows 6.1; otherwise this says why and returns non-zero, and the
# next use starts again. Every use starts the prefix's Wine server and its background processes
# with their output in a log beside the prefix, so they never hold the caller's pipes open, and
# checks the Windows version again. Prefixes never live in the user's home.
_wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The native server serves 32-bit clients as well, and costs no emulation.
export WINESERVER=/usr/lib/wine/wineserver64
if [ "${1:-}" = 32 ]; then
  export WINEPREFIX=${CORVANE_WINEPREFIX32:-$_wine_root/.wine32}
  export WINEARCH=win32
  wine_loader=/usr/lib/wine/wine
else
  export WINEPREFIX=${CORVANE_WINEPREFIX:-$_wine_root/.wine}
  export WINEARCH=win64
  wine_loader=/usr/lib/wine/wine64
fi
_wine_log=$WINEPREFIX.log

run_wine() { "$wine_loader" "$@"; }
# Ends the prefix's server and its background processes, and waits until they are gone.
stop_wine() {
  "$WINESERVER" -k > /dev/null 2>&1 || true
  "$WINESERVER" -w > /dev/null 2>&1 || true
}

_wine_fail() {
  echo "wine-env.sh: $WINEPREFIX: $*; see $_wine_log" >&2
  return 1
}

# Prints what `ver` says, e.g. "Microsoft Windows 6.1.7601"; fails unless it is Windows 7.
_wine_check_version() {
  local ver
  ver=$("$wine_loader" cmd /c ver < /dev/null 2>> "$_wine_log" | tr -d '\r' | grep -m1 'Windows')
  [[ $ver == *" 6.1."* ]] || { _wine_fail "Wine reports \"$ver\", not Windows 7 (6.1)"; return 1; }
}

_wine_make_prefix() {
  rm -rf "$WINEPREFIX"
  : > "$_wine_log"
  "$wine_loader" wineboot -i < /dev/null >> "$_wine_log" 2>&1 ||
    { _wine_fail "wineboot could not make the prefix"; return 1; }
  "$wine_loader" reg add 'HKCU\Software\Wine' /v Version /d win7 /f < /dev/null >> "$_wine_log" 2>&1 ||
    { _wine_fail "the Windows version could not be set"; return 1; }
  _wine_check_version || return 1
  # The registry reaches the disk when the server ends.
  "$WINESERVER" -w
  grep -q '"Version"="win7"' "$WINEPREFIX/user.reg" ||
    { _wine_fail "the Windows version did not reach user.reg"; return 1; }
  touch "$WINEPREFIX/.corvane-ready"
}

_wine_prepare() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  if [ ! -f "$WINEPREFIX/.corvane-ready" ]; then
    # One maker at a time; a second caller waits and finds the prefix ready. Wine's processes
    # must not inherit the lock.
    (
      exec 9> "$WINEPREFIX.lock"
      flock 9
      [ -f "$WINEPREFIX/.corvane-ready" ] || _wine_make_prefix 9>&-
    ) || return 1
  fi
  # A server that stays 30 s after its last program lets the next run start in about a second.
  "$WINESERVER" -p30 < /dev/null >> "$_wine_log" 2>&1 || true
  _wine_check_version && return 0
  rm -f "$WINEPREFIX/.corvane-ready"
  echo "wine-env.sh: $WINEPREFIX will be made again on its next use" >&2
  return 1
}

[ "${2:-}" = --no-start ] || _wine_prepare
