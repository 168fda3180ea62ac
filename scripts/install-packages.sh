#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, from the machine's own apt sources.
# 32-bit Wine (wine32:i386) needs dpkg's i386 architecture, which is added when missing; the
# emulator it runs under comes separately (scripts/fetch-qemu.sh). The i386 OpenGL libraries are
# Mesa for Wine's 32-bit half, which the launcher's graphics check calls on a virtual display.
# Quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev pkg-config python3
  googletest libbenchmark-dev zlib1g-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 wine32:i386 xvfb xauth
  libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
  nginx-light openssl curl parallel
  dpkg-dev xz-utils file locales-all util-linux
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
