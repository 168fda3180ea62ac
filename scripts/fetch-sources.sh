#!/usr/bin/env bash
# Resolves the current Debian revisions of mbedTLS and zlib in the suites scripts/deps.env names,
# refuses a revision outside the pinned series, and fetches and unpacks the source packages into
# .deps/src through a private apt configuration (scripts/private-apt.sh). Writes the resolved
# versions to .deps/src/versions.env and prints them. Unpacks nothing when the sources of those
# revisions are already there. Without the archive, keeps the unpacked sources and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.env"
source "$root/scripts/private-apt.sh"
deps=${CORVANE_DEPS_DIR:-$root/.deps}
src=$deps/src
mkdir -p "$src"
# Within one ./test.sh run the versions are resolved once.
if [ -n "${CORVANE_DEPS_RESOLVED:-}" ] && [ -f "$src/versions.env" ]; then
  exit 0
fi

private_apt_init "$deps/apt" deb-src "$MBEDTLS_SUITE" "$ZLIB_SUITE"

upstream() { local v=${1#*:}; echo "${v%-*}"; } # Debian version -> upstream part

in_series() { # name debian-version
  local up
  up=$(upstream "$2")
  case $1 in
    mbedtls) [[ $up == "$MBEDTLS_SERIES".* ]] && [[ ${up#"$MBEDTLS_SERIES".} =~ ^[0-9]+$ ]] ;;
    zlib) dpkg --compare-versions "$up" ge "$ZLIB_MINIMUM" && dpkg --compare-versions "$up" lt 2 ;;
    *) return 1 ;;
  esac
}

unpacked() { [ -f "$src/$1/.unpacked" ] && cat "$src/$1/.unpacked"; }

fetch() { # name suite debian-version
  local name=$1 suite=$2 version=$3 work=$src/.download-$1
  rm -rf "$work" "$src/$name"
  mkdir -p "$work"
  (cd "$work" && private_apt -qq source --download-only "$name/$suite")
  [ -f "$work/${name}_$version.dsc" ] || {
    echo "fetch-sources.sh: $name from $suite is not $version any more; run again" >&2
    return 1
  }
  local orig
  orig=$(ls "$work"/*.orig.tar.* | head -n 1)
  mkdir -p "$src/$name"
  tar -xf "$orig" -C "$src/$name" --strip-components=1
  echo "$version" > "$src/$name/.unpacked"
  rm -rf "$work"
}

online=yes
private_apt -qq update || online=no
for pair in "mbedtls $MBEDTLS_SUITE" "zlib $ZLIB_SUITE"; do
  set -- $pair
  name=$1 suite=$2 version=
  [ $online = yes ] && version=$(private_apt_source_version "$name" "$suite")
  if [ -z "$version" ]; then
    version=$(unpacked "$name") || {
      echo "fetch-sources.sh: cannot resolve $name in $suite and no sources are unpacked" >&2
      exit 1
    }
    echo "fetch-sources.sh: the archive did not answer; keeping $name $version" >&2
  fi
  in_series "$name" "$version" || {
    echo "fetch-sources.sh: $name $version from $suite is outside the pinned series; see scripts/deps.env" >&2
    exit 1
  }
  [ "$(unpacked "$name")" = "$version" ] || fetch "$name" "$suite" "$version"
  echo "dependency: $name $version ($suite)"
done

{
  echo "mbedtls=$(unpacked mbedtls)"
  echo "zlib=$(unpacked zlib)"
} > "$src/versions.env.new"
mv "$src/versions.env.new" "$src/versions.env"
