#!/usr/bin/env bash
# The shipped i686 `corvane.exe` of this tree against another build of it (an older commit's),
# both under 32-bit Wine through scripts/run-win32.sh: a fresh install over plain HTTP from nginx
# on 127.0.0.1, the up-to-date session on the installed folder, the verification of the folder
# without a cache, and the same with the portable SHA-256 forced (CORVANE_FORCE_PORTABLE_SHA256=1).
# The release is published once by this tree's Linux corvane-publish, signed with a key made for
# the run, and both builds update with --release-key; an older launcher ignores the record's
# members it does not know. Every session must succeed and leave the installed files equal to the
# release, digest by digest, or the benchmark stops.
#
# This machine runs no 32-bit x86 code: Wine's 32-bit half runs under qemu's i386 user-mode
# emulation, several times slower than a PC and unevenly so (the processor's SHA and AES
# instructions are emulated too). The absolute times therefore say little about a player's PC;
# what counts is the ratio of the two builds under the same emulator, which shows whether anything
# got slower. Each session is timed alone, Wine's start left out (bench/wine_timed.py): wall time,
# and processor time (user + system) of the emulated program plus what the Wine server and Wine's
# background programs spent meanwhile, which stays meaningful when other work shares the
# processors. Runs are interleaved, line by line (this build then the other, the other then this
# on the next run, ...), and each line gives the medians of RUNS, the ratio of this build's median
# to the other's, and the median of the runs' own ratios (a run's two sessions follow each other,
# so they share the machine's load): above 1.00 is slower than the other build.
#
#   bench/win32_compare.sh --other BUILD [--this BUILD] [--files N] [--bytes N] [--runs N] [--release DIR]
#   bench/win32_compare.sh --other ../base/build/win32        this tree's build/win32 against another
#
# BUILD is a build folder of the i686 target (cmake/mingw-i686.cmake) holding tools/corvane.exe;
# --this defaults to build/win32. The release comes from bench/gen_release.py: 2,000 files and
# 150 MB unless --files and --bytes say otherwise (the reference release's 28,000 files would take
# hours under emulation); --release keeps it in DIR for the next run. Needs this tree's Linux
# release build (build/linux, for corvane-publish), 32-bit Wine and qemu (scripts/run-win32.sh).
# Wine runs in a prefix of its own under the work folder, made at the start (a minute or two),
# unless CORVANE_WINEPREFIX32 names one. Everything lives under $TMPDIR and is removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: $0 --other BUILD [--this BUILD] [--files N] [--bytes N] [--runs N] [--release DIR]"
this_build=$root/build/win32
other_build=
gen_options=(--files 2000 --target-bytes 150000000)
runs=3
release=
while [ $# -gt 0 ]; do
  case $1 in
    --this) this_build=$2; shift 2 ;;
    --other) other_build=$2; shift 2 ;;
    --files) gen_options+=(--files "$2"); shift 2 ;;
    --bytes) gen_options+=(--target-bytes "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --release) release=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[ -n "$other_build" ] || { echo "$usage" >&2; exit 2; }
this_exe=$(readlink -f "$this_build/tools/corvane.exe")
other_exe=$(readlink -f "$other_build/tools/corvane.exe")
publish=$root/build/${CORVANE_BUILD_NAME:-linux}/tools/corvane-publish
run_win32=$root/scripts/run-win32.sh

source "$root/bench/bench_release.sh"
bench_require_built "$publish" "$this_exe" "$other_exe"
bench_work_folder win32-bench
export CORVANE_WINEPREFIX32=${CORVANE_WINEPREFIX32:-$work/wine32}
bench_at_exit '"$run_win32" --stop'
bench_reference_release "$release" "$root/bench/gen_release.py" "${gen_options[@]}"

"$publish" --new-key "$work/release.key" > "$work/release.pub" 2> /dev/null
"$publish" --game "$work/ref/game" --out "$work/www/launcher" --version 1 --sign-key "$work/release.key" > /dev/null
(cd "$work/ref/game" && find . -type f -exec sha256sum {} + | sort) > "$work/ref.sums"
echo "release: $(wc -l < "$work/ref.sums") files, $(($(du -sb "$work/ref/game" | cut -f1) / 1048576)) MiB," \
  "$(($(du -sb "$work/www/launcher/files" | cut -f1) / 1048576)) MiB compressed; $(nproc) cores"
echo "this:  $this_exe"
echo "other: $other_exe"

port=$(nginx_site_ports 1)
nginx_site_server "$port" "" | nginx_site_write "$nginx_dir" 1 "tcp_nopush on;" "root $work/www;"
nginx_site_start "$nginx_dir"
find "$work/www" -type f -print0 | xargs -0 cat > /dev/null  # every run starts from the page cache
export CORVANE_UPDATE_URL="http://127.0.0.1:$port/launcher/"

windows_path() { # absolute Linux path: the same file through Wine's Z: drive
  local path=${1//\//\\}
  echo "Z:$path"
}
key=$(windows_path "$work/release.pub")

# The program's own wall and processor time ("WALL CPU", ms) for one run of it under Wine; leaves
# the benchmark when it fails. The prefix's lasting processes (the Wine server, Wine's background
# programs) are named here, where their environment can be read; one that starts during the call
# (the server had ended) is counted whole.
timer=$root/bench/wine_timed.py
wine_timed() { # program.exe, arguments...
  local lasting started wall cpu extra=0
  lasting=$("$timer" --prefix-pids "$CORVANE_WINEPREFIX32")
  rm -f "$work/times"
  CORVANE_WIN32_WRAPPER=$timer CORVANE_WIN32_TIMES=$work/times CORVANE_WIN32_LASTING=$lasting \
    "$run_win32" "$@" > "$work/out" 2>&1 ||
    { echo "failed: $* (exit $?)" >&2; tail -n 20 "$work/out" >&2; exit 1; }
  started=$(comm -13 <(tr ' ' '\n' <<< "$lasting" | sort) \
    <("$timer" --prefix-pids "$CORVANE_WINEPREFIX32" | tr ' ' '\n' | sort))
  [ -z "$started" ] || extra=$("$timer" --cpu-ms $started)
  read -r wall cpu < "$work/times" || { echo "no times for: $*" >&2; exit 1; }
  echo "$wall $((cpu + extra))"
}
installed_right() { # folder
  cmp -s "$work/ref.sums" <(cd "$1" && find . -path ./.launcher -prune -o -type f -exec sha256sum {} + | sort) ||
    { echo "$1 differs from the release after the last session" >&2; exit 1; }
}
# One session of a build on its own folder; "fresh" empties the folder first, "uncached" removes
# the verification cache (and its journal), so that every file is hashed again.
session() { # this|other, fresh|uptodate|uncached, [environment assignment]
  local exe=$this_exe dest=$work/install-$1
  [ "$1" = other ] && exe=$other_exe
  case $2 in
    fresh) rm -rf "$dest"; mkdir -p "$dest" ;;
    uncached) rm -f "$dest/.launcher/win7_cache.txt" "$dest/.launcher/win7_cache_new.txt" ;;
  esac
  if [ -n "${3:-}" ]; then export "$3"; fi  # this runs in a command substitution's shell
  wine_timed "$exe" update --dir "$(windows_path "$dest")" --yes --release-key "$key"
  installed_right "$dest"
}

echo "starting Wine (the prefix is made on first use)"
wine_timed "$this_exe" --version > /dev/null
wine_timed "$other_exe" --version > /dev/null

declare -A wall cpu
measure() { # line, this|other, session's arguments after the build
  local w c result
  result=$(session "$2" "${@:3}")  # an assignment, so that a failed session ends the benchmark
  read -r w c <<< "$result"
  wall[$1-$2]="${wall[$1-$2]:-} $w"
  cpu[$1-$2]="${cpu[$1-$2]:-} $c"
}
lines=(fresh uptodate uncached portable)
for run in $(seq "$runs"); do
  echo "run $run of $runs (load $(cut -d' ' -f1 /proc/loadavg))"
  order=(this other)
  [ $((run % 2)) -eq 1 ] || order=(other this)  # neither build always goes first
  for build in "${order[@]}"; do measure fresh "$build" fresh; done
  for build in "${order[@]}"; do measure uptodate "$build" uptodate; done
  for build in "${order[@]}"; do measure uncached "$build" uncached; done
  for build in "${order[@]}"; do measure portable "$build" uncached CORVANE_FORCE_PORTABLE_SHA256=1; done
done

median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f s", ms / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
run_ratio() { # this build's figures, the other's, run by run
  paste -d' ' <(tr ' ' '\n' <<< "$1" | grep .) <(tr ' ' '\n' <<< "$2" | grep .) | awk '{ print $1 / $2 }' |
    sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'
}

echo
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $runs runs; ratio: this build's median over the other's; runs: the median of the"
echo "runs' own ratios (above 1.00: this build is slower)"
echo
format='%-40s %9s %9s %9s %9s %7s %7s %7s %7s\n'
printf "$format" "" "this" "this" "other" "other" "wall" "cpu" "wall" "cpu"
printf "$format" "" "wall" "cpu" "wall" "cpu" "ratio" "ratio" "runs" "runs"
row() { # label, line
  local tw tc ow oc
  tw=$(median "${wall[$2-this]}") tc=$(median "${cpu[$2-this]}")
  ow=$(median "${wall[$2-other]}") oc=$(median "${cpu[$2-other]}")
  printf "$format" "$1" "$(seconds "$tw")" "$(seconds "$tc")" "$(seconds "$ow")" "$(seconds "$oc")" \
    "$(ratio "$tw" "$ow")" "$(ratio "$tc" "$oc")" \
    "$(run_ratio "${wall[$2-this]}" "${wall[$2-other]}")" "$(run_ratio "${cpu[$2-this]}" "${cpu[$2-other]}")"
}
row "fresh install over HTTP" fresh
row "up-to-date session" uptodate
row "verify, no cache" uncached
row "  the same, portable SHA-256 forced" portable
echo
echo "every run, wall/cpu in ms:"
for line in "${lines[@]}"; do
  for build in this other; do
    printf '  %-18s' "$line $build"
    paste -d/ <(tr ' ' '\n' <<< "${wall[$line-$build]}" | grep .) <(tr ' ' '\n' <<< "${cpu[$line-$build]}" | grep .) |
      tr '\n' ' '
    echo
  done
done
