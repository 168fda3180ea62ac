#!/usr/bin/env bash
# Sourced: sets up the project's own quiet 64-bit Wine prefix, which reports Windows 7, creating
# it on first use, and defines run_wine. The prefix lives in .wine (git-ignored), never in the
# user's home.
_wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${CORVANE_WINEPREFIX:-$_wine_root/.wine}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE64=/usr/lib/wine/wine64

run_wine() { "$WINE64" "$@"; }

if [ ! -f "$WINEPREFIX/.corvane-ready" ]; then
  rm -rf "$WINEPREFIX"
  "$WINE64" wineboot -i > /dev/null 2>&1 || true
  "$WINE64" reg add 'HKCU\Software\Wine' /v Version /d win7 /f > /dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w || true
  touch "$WINEPREFIX/.corvane-ready"
fi
