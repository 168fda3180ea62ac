#!/usr/bin/env bash
# Resolves the current Debian revisions of mbedTLS, zlib and libdeflate in the suites scripts/deps.env names,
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

private_apt_init "$deps/apt" deb-src $(printf '%s\n' "$MBEDTLS_SUITE" "$ZLIB_SUITE" "$LIBDEFLATE_SUITE" | sort -u)

upstream() { local v=${1#*:}; echo "${v%-*}"; } # Debian version -> upstream part

in_series() { # name debian-version
  local up
  up=$(upstream "$2")
  case $1 in
    mbedtls) [[ $up == "$MBEDTLS_SERIES".* ]] && [[ ${up#"$MBEDTLS_SERIES".} =~ ^[0-9]+$ ]] ;;
    zlib) dpkg --compare-versions "$up" ge "$ZLIB_MINIMUM" && dpkg --compare-versions "$up" lt 2 ;;
    libdeflate) [[ $up == "$LIBDEFLATE_SERIES" ]] || { [[ $up == "$LIBDEFLATE_SERIES".* ]] && [[ ${up#"$LIBDEFLATE_SERIES".} =~ ^[0-9]+$ ]]; } ;;
    *) return 1 ;;
  esac
}

unpacked() { [ -f "$src/$1/.unpacked" ] && cat "$src/$1/.unpacked"; }

fetch() { # name suite debian-version
  local name=$1 suite=$2 version=$3 work=$src/.download-$1 uris orig sum
  rm -rf "$work" "$src/$name"
  mkdir -p "$work"
  uris=$(private_apt source --print-uris "$name/$suite" 2> /dev/null)
  # By the file names apt lists (the second field): the addresses beside them are escaped ("~" as
  # "%7e"), the names are not.
  awk -v dsc="${name}_$version.dsc" '$2 == dsc { found = 1 } END { exit !found }' <<< "$uris" || {
    echo "fetch-sources.sh: $name from $suite is not $version any more; run again" >&2
    return 1
  }
  # The upstream tarball and its SHA-256 as the archive's signed index lists them.
  read -r orig sum < <(awk '$2 ~ /\.orig\.tar\./ { sub("^SHA256:", "", $4); print $2, $4; exit }' <<< "$uris")
  # Only the upstream tarball is built from; an archive may lack a revision's packaging files
  # (.dsc, .debian.tar) while it has the tarball, so a failed download of those is not the end,
  # and the tarball is checked against the index here whatever apt said.
  (cd "$work" && private_apt -qq source --download-only "$name/$suite") > "$work/apt.log" 2>&1 || true
  if [ -z "$orig" ] || [ ! -f "$work/$orig" ] || [ "$(sha256sum < "$work/$orig" | cut -d' ' -f1)" != "$sum" ]; then
    cat "$work/apt.log" >&2
    echo "fetch-sources.sh: the upstream tarball of $name $version could not be fetched and checked" >&2
    return 1
  fi
  mkdir -p "$src/$name"
  tar -xf "$work/$orig" -C "$src/$name" --strip-components=1
  echo "$version" > "$src/$name/.unpacked"
  rm -rf "$work"
}

online=yes
private_apt -qq update || online=no
for pair in "mbedtls $MBEDTLS_SUITE" "zlib $ZLIB_SUITE" "libdeflate $LIBDEFLATE_SUITE"; do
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
  echo "libdeflate=$(unpacked libdeflate)"
} > "$src/versions.env.new"
mv "$src/versions.env.new" "$src/versions.env"
