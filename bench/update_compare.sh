#!/usr/bin/env bash
# A fresh install with `corvane update` versus the pipeline a player would script without the
# launcher: curl --parallel (16 transfers) fetching every .gz, gunzip over xargs -P 2, then
# sha256sum -c in two halves side by side. Over plain HTTP and over TLS, from nginx on 127.0.0.1
# (keep-alive, sendfile). Also the up-to-date session on the installed folder and the peak memory
# of the fresh install; the verification of the installed release without a cache against one
# sha256sum process, with the processor's SHA instructions and with the portable SHA-256 forced.
# Runs are interleaved; each figure is the best and the median of RUNS, in wall time and in
# processor time (user + system of every process on the client side), which stays meaningful when
# other work shares the processors. The table also names the processor and the load it ran on.
# The TLS runs use build/linux/bench/update_bench, the same console session trusting the
# benchmark server's own authority as well; the shipped programs trust only their compiled-in roots.
#
#   bench/update_compare.sh [--gen PATH] [--files N] [--bytes N] [--runs N] [--release DIR]
#   bench/update_compare.sh                                  the reference release: 28,000 files, 2 GiB
#   bench/update_compare.sh --release /var/tmp/qeld-ref      the same, keeping the generated release
#   bench/update_compare.sh --files 4000 --bytes 300000000   a smaller one for a busy machine
#
# --gen is the release generator (default: bench/gen_release.py, which writes a release of the
# reference release's shape; another generator must take the same options); --files and --bytes
# shrink the release (default: the generator's 28,000 files, 2 GiB). --release keeps the
# generated release in DIR and uses it again on the next run with the same DIR (generating takes
# long on a busy machine). Needs the release build with benchmarks (./test.sh or ./run.sh make
# build/linux).
# Everything lives under $TMPDIR and is removed at the end; it takes about four times the
# release's size of disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gen=$root/bench/gen_release.py
gen_options=()
runs=3
release=
while [ $# -gt 0 ]; do
  case $1 in
    --gen) gen=$2; shift 2 ;;
    --files) gen_options+=(--files "$2"); shift 2 ;;
    --bytes) gen_options+=(--target-bytes "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --release) release=$2; shift 2 ;;
    *) echo "usage: $0 [--gen PATH] [--files N] [--bytes N] [--runs N] [--release DIR]" >&2; exit 2 ;;
  esac
done
build=$root/build/${CORVANE_BUILD_NAME:-linux}
corvane=$build/tools/corvane
tls_client=$build/bench/update_bench
publish=$build/tools/corvane-publish
for tool in "$corvane" "$tls_client" "$publish"; do
  [ -x "$tool" ] || { echo "build the release first: $tool is missing" >&2; exit 1; }
done
[ -f "$gen" ] || { echo "release generator not found: $gen" >&2; exit 1; }

source "$root/bench/bench_release.sh"
bench_work_folder update-bench
bench_reference_release "$release" "$gen" "${gen_options[@]}"
"$publish" --game "$work/ref/game" --out "$work/www/launcher" --version 1 > /dev/null
files=$(find "$work/ref/game" -type f | wc -l)
bytes=$(du -sb "$work/ref/game" | cut -f1)
cbytes=$(du -sb "$work/www/launcher/files" | cut -f1)
echo "release: $files files, $((bytes / 1048576)) MiB, $((cbytes / 1048576)) MiB compressed; $(nproc) cores"

# The lists the scripted pipeline works from, taken from the manifest.
python3 - "$work" <<'PY'
import json, sys, urllib.parse
work = sys.argv[1]
entries = json.load(open(work + "/www/launcher/manifest.json"))["files"]
for scheme in ("http", "https"):
    with open("%s/curl-%s.conf" % (work, scheme), "w") as f:
        for e in entries:
            quoted = urllib.parse.quote(e["path"], safe="/-_.~")
            f.write('url = "%s://localhost:PORT/launcher/files/%s.gz"\n' % (scheme, quoted))
            f.write('output = "%s.gz"\n' % e["path"].replace("\\", "\\\\").replace('"', '\\"'))
with open("%s/sums-all" % work, "w") as f:
    for e in entries:
        f.write("%s  %s\n" % (e["sha256"], e["path"]))
half = (len(entries) + 1) // 2
for name, part in (("a", entries[:half]), ("b", entries[half:])):
    with open("%s/sums-%s" % (work, name), "w") as f:
        for e in part:
            f.write("%s  %s\n" % (e["sha256"], e["path"]))
PY

"$root/tests/servers/make_certs.sh" "$work/certs" > /dev/null
ports=($(nginx_site_ports 2))
sed -i "s/PORT/${ports[0]}/" "$work/curl-http.conf"
sed -i "s/PORT/${ports[1]}/" "$work/curl-https.conf"
{
  nginx_site_server "${ports[0]}" ""
  nginx_site_server "${ports[1]}" "$work/certs/localhost"
} | nginx_site_write "$nginx_dir" 2 "tcp_nopush on;" "root $work/www;"
nginx_site_start "$nginx_dir"
find "$work/www" -type f -print0 | xargs -0 cat > /dev/null  # both sides start from the page cache

url() { # scheme, port
  echo "$1://localhost:$2/launcher/"
}
now_ms() { date +%s%3N; }

# Each prints its wall time in milliseconds and fails the benchmark when the result is wrong.
scripted_pipeline() { # scheme
  local scheme=$1 dest=$work/scripted start
  rm -rf "$dest"
  mkdir -p "$dest"
  start=$(now_ms)
  (
    cd "$dest"
    curl --silent --no-progress-meter --show-error --fail --parallel --parallel-max 16 --create-dirs --cacert "$work/certs/ca.pem" \
      -K "$work/curl-$scheme.conf"
    find . -name '*.gz' -print0 | xargs -0 -P 2 -n 256 gunzip
    sha256sum -c --quiet --strict "$work/sums-a" &
    local a=$!
    sha256sum -c --quiet --strict "$work/sums-b"
    wait $a
  )
  printf "%d " "$(($(now_ms) - start))"
  children_cpu_ms  # in this shell: a command substitution would count no children
}
corvane_update() { # scheme, dest, [time -v log]
  local scheme=$1 dest=$2 start port
  # The generated game has no Main.exe, so an installed copy is a folder the update would ask about.
  local client=("$corvane" update --dir "$dest" --yes)
  port=${ports[0]}
  if [ "$scheme" = https ]; then
    port=${ports[1]}
    client=("$tls_client" --dir "$dest" --trust "$work/certs/ca.der")
  fi
  start=$(now_ms)
  if [ -n "${3:-}" ]; then
    CORVANE_UPDATE_URL=$(url "$scheme" "$port") /usr/bin/time -v -o "$3" "${client[@]}" > /dev/null
  else
    CORVANE_UPDATE_URL=$(url "$scheme" "$port") "${client[@]}" > /dev/null
  fi
  printf "%d " "$(($(now_ms) - start))"
  children_cpu_ms  # in this shell: a command substitution would count no children
}
# The installed release verified with no cache: every file hashed (the session then finds nothing
# to download), against one sha256sum process over the same files.
verify_uncached() { # [environment assignment]
  rm -f "$work/install/.launcher/win7_cache.txt"
  if [ -n "${1:-}" ]; then export "$1"; fi
  corvane_update http "$work/install"
}
sha256sum_one() {
  local start
  start=$(now_ms)
  (cd "$work/install" && sha256sum -c --quiet --strict "$work/sums-all")
  printf "%d " "$(($(now_ms) - start))"
  children_cpu_ms  # in this shell: a command substitution would count no children
}
fresh_install() { # scheme, [time -v log]
  rm -rf "$work/install"
  mkdir -p "$work/install"
  corvane_update "$1" "$work/install" "${2:-}"
}

declare -A times cpu
add() { # name, "wall cpu" (or one number)
  local wall extra
  read -r wall extra <<< "$2"
  times[$1]="${times[$1]:-} $wall"
  [ -n "$extra" ] && cpu[$1]="${cpu[$1]:-} $extra"
  return 0
}
for run in $(seq "$runs"); do
  echo "run $run of $runs"
  add pipe_http "$(scripted_pipeline http)"
  add corv_http "$(fresh_install http "$work/time-$run.log")"
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time-$run.log")
  add rss "$rss"
  add uptodate "$(corvane_update http "$work/install")"
  add pipe_https "$(scripted_pipeline https)"
  add corv_https "$(fresh_install https)"
  add sha_one "$(sha256sum_one)"
  add verify "$(verify_uncached)"
  add verify_portable "$(verify_uncached CORVANE_FORCE_PORTABLE_SHA256=1)"
done
cmp <(cd "$work/ref/game" && find . -type f -exec sha256sum {} + | sort) \
    <(cd "$work/install" && find . -path ./.launcher -prune -o -type f -exec sha256sum {} + | sort) > /dev/null ||
  { echo "the installed folder differs from the release" >&2; exit 1; }

best() { tr ' ' '\n' <<< "$1" | grep . | sort -n | head -n 1; }
median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f s", ms / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "flags that matter here: $(grep -m1 '^flags' /proc/cpuinfo | tr ' ' '\n' | grep -xE 'sha_ni|aes|pclmulqdq|sse4_1|ssse3|avx2' | tr '\n' ' ')"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row() { # label, ours, theirs, goal: wall best and median, processor median, ratios of the medians
  local o=$2 t=$3
  printf '%-38s %9s %9s %9s %9s %9s %8s %8s %6s\n' "$1" "$(seconds "$(best "${times[$o]}")")" \
    "$(seconds "$(median "${times[$o]}")")" "$(seconds "$(median "${cpu[$o]}")")" \
    "$(seconds "$(median "${times[$t]}")")" "$(seconds "$(median "${cpu[$t]}")")" \
    "$(ratio "$(median "${times[$t]}")" "$(median "${times[$o]}")")" \
    "$(ratio "$(median "${cpu[$t]}")" "$(median "${cpu[$o]}")")" "$4"
}
printf '%-38s %9s %9s %9s %9s %9s %8s %8s %6s\n' "" "wall" "wall" "cpu" "other" "other" "wall" "cpu" "goal"
printf '%-38s %9s %9s %9s %9s %9s %8s %8s %6s\n' "" "best" "median" "median" "wall med" "cpu med" "ratio" "ratio" ""
row "fresh install over HTTP" corv_http pipe_http 4x
row "fresh install over HTTPS" corv_https pipe_https 3x
row "verify, no cache (other: 1 sha256sum)" verify sha_one "4.5x cpu"
row "  the same, portable SHA-256 forced" verify_portable sha_one ""
u=${times[uptodate]}
printf '%-34s %10s %10s %10s %10s %8s %8s\n' "up-to-date session" "$(seconds "$(best "$u")")" \
  "$(seconds "$(median "$u")")" "" "" "" "< 0.15 s"
r=${times[rss]}
printf '%-34s %10s %10s %10s %10s %8s %8s\n' "peak memory of a fresh install" "$(($(best "$r") / 1024)) MB" \
  "$(($(median "$r") / 1024)) MB" "" "" "" "< 24 MB"
