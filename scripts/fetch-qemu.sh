#!/usr/bin/env bash
# Fetches qemu's i386 user-mode emulator, which runs 32-bit Wine (scripts/run-win32.sh), into
# .deps/qemu: the statically linked qemu-user package of the suite and series scripts/deps.env
# names, at the suite's current revision, through a private apt configuration
# (scripts/private-apt.sh). Only the .deb is downloaded and only qemu-i386 is unpacked; nothing is
# installed on the machine. Does nothing when that revision is already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.env"
source "$root/scripts/private-apt.sh"
deps=${CORVANE_DEPS_DIR:-$root/.deps}
dest=$deps/qemu

have=
[ -x "$dest/qemu-i386" ] && [ -f "$dest/.version" ] && have=$(cat "$dest/.version")
if [ -n "$have" ] && [ -n "${CORVANE_DEPS_RESOLVED:-}" ]; then
  exit 0
fi

private_apt_init "$deps/apt-binary" deb "$QEMU_SUITE"
version=
private_apt -qq update && version=$(private_apt_binary_version qemu-user)
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
  [ -n "$have" ] || { echo "fetch-qemu.sh: cannot resolve qemu-user in $QEMU_SUITE" >&2; exit 1; }
  echo "fetch-qemu.sh: the archive did not answer; keeping qemu-user $have" >&2
  version=$have
fi
upstream=${version#*:}
[[ $upstream == "$QEMU_SERIES".* ]] || {
  echo "fetch-qemu.sh: qemu-user $version from $QEMU_SUITE is outside series $QEMU_SERIES; see scripts/deps.env" >&2
  exit 1
}
if [ "$have" != "$version" ]; then
  work=$deps/.download-qemu
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && private_apt -qq download "qemu-user=$version")
  rm -rf "$dest" && mkdir -p "$dest"
  dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -x -O ./usr/bin/qemu-i386 > "$dest/qemu-i386.new"
  chmod 755 "$dest/qemu-i386.new"
  file -L "$dest/qemu-i386.new" | grep -q 'static' ||
    { echo "fetch-qemu.sh: qemu-i386 from qemu-user $version is not statically linked" >&2; exit 1; }
  mv "$dest/qemu-i386.new" "$dest/qemu-i386"
  echo "$version" > "$dest/.version"
  rm -rf "$work"
fi
echo "dependency: qemu-user $version ($QEMU_SUITE)"
