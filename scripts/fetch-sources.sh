#!/usr/bin/env bash
# Fetches the pinned source packages of mbedTLS and zlib from Debian's source archive into
# .deps/src, using a private apt configuration under .deps/apt so the machine's own apt setup
# is never touched. The archive address is read from the machine's apt sources at run time.
# Does nothing when the pinned sources are already unpacked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.env"
deps=${CORVANE_DEPS_DIR:-$root/.deps}
src=$deps/src

have() { [ -f "$src/$1/.unpacked" ] && [ "$(cat "$src/$1/.unpacked")" = "$2" ]; }
if have mbedtls "$MBEDTLS_DEB_VERSION" && have zlib "$ZLIB_DEB_VERSION"; then
  exit 0
fi

archive_uri() {
  local f uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(awk '/^deb(-src)? / { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/ && $i !~ /security/) { print $i; exit } }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
}

uri=$(archive_uri)
[ -n "$uri" ] || { echo "no Debian archive found in the apt sources" >&2; exit 1; }

apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc/preferences.d" "$src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$apt_dir/etc/sources.list" <<LIST
deb-src [signed-by=$keyring] $uri trixie main
deb-src [signed-by=$keyring] $uri bookworm main
LIST
apt_opts=(
  -o Dir::Etc::SourceList="$apt_dir/etc/sources.list"
  -o Dir::Etc::SourceParts="$apt_dir/etc/none"
  -o Dir::Etc::Preferences="$apt_dir/etc/preferences"
  -o Dir::Etc::PreferencesParts="$apt_dir/etc/preferences.d"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o APT::Get::Only-Source=true
  -o Debug::NoLocking=true
  -o APT::Sandbox::User=root
)
apt-get "${apt_opts[@]}" -qq update

fetch() { # name debian-version
  local name=$1 version=$2 work=$src/.download-$1
  rm -rf "$work" "$src/$name"
  mkdir -p "$work"
  (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$name=$version")
  local orig
  orig=$(ls "$work"/*.orig.tar.* | head -n 1)
  mkdir -p "$src/$name"
  tar -xf "$orig" -C "$src/$name" --strip-components=1
  echo "$version" > "$src/$name/.unpacked"
  rm -rf "$work"
}

have mbedtls "$MBEDTLS_DEB_VERSION" || fetch mbedtls "$MBEDTLS_DEB_VERSION"
have zlib "$ZLIB_DEB_VERSION" || fetch zlib "$ZLIB_DEB_VERSION"
