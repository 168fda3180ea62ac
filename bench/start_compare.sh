#!/usr/bin/env bash
# What a start costs when nothing changed: `corvane update` on an installed, up-to-date copy of
# the reference release, against a server without a release record (every start fetches the
# whole "manifest.json") and against one with a signed "release.json". With the record, three
# starts: a folder the last start left settled (the record names the manifest the folder was
# found complete for: the cache file alone is compared with the files), one without that note
# (the kept copy of the manifest is read, checked against the record and parsed), and one without
# the kept copy either (the manifest travels, compressed when the record names its gzip); then
# all of them again through a line held to 256 KB/s (nginx limit_rate). The bytes are what nginx
# sent for the start's requests, headers included (its access log); wall and processor time are
# the client's. Runs are interleaved; each figure is the median of RUNS (the best beside it).
#
#   bench/start_compare.sh [--release DIR] [--files N] [--bytes N] [--runs N]
#
# --release keeps the generated reference release in DIR (bench/gen_release.py) for the next run;
# --files and --bytes shrink it. Needs the release build with benchmarks (./run.sh or ./test.sh
# make build/linux). The signing key is made for the run and removed with everything else.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gen_options=()
runs=5
release=
while [ $# -gt 0 ]; do
  case $1 in
    --files) gen_options+=(--files "$2"); shift 2 ;;
    --bytes) gen_options+=(--target-bytes "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --release) release=$2; shift 2 ;;
    *) echo "usage: $0 [--release DIR] [--files N] [--bytes N] [--runs N]" >&2; exit 2 ;;
  esac
done
build=$root/build/${CORVANE_BUILD_NAME:-linux}
corvane=$build/tools/corvane
publish=$build/tools/corvane-publish
signature_bench=$build/bench/signature_bench
for tool in "$corvane" "$publish" "$signature_bench"; do
  [ -x "$tool" ] || { echo "build the release first: $tool is missing" >&2; exit 1; }
done

source "$root/bench/bench_release.sh"
bench_work_folder start-bench
bench_reference_release "$release" "$root/bench/gen_release.py" "${gen_options[@]}"

"$publish" --new-key "$work/release.key" > "$work/release.pub" 2> /dev/null
"$publish" --game "$work/ref/game" --out "$work/www/launcher" --version 1 --sign-key "$work/release.key" > /dev/null
echo "release: $(find "$work/ref/game" -type f | wc -l) files; manifest.json $(stat -c %s "$work/www/launcher/manifest.json") bytes," \
  "release.json $(stat -c %s "$work/www/launcher/release.json") bytes; $(nproc) cores"

# Two servers over the same folder: one as it is, one held to 256 KB/s. Below /old/ each answers
# as a server from before the release record: release.json and its signature are not there.
ports=($(nginx_site_ports 2))
site() { # port, extra directives
  nginx_site_server "$1" "" "access_log $work/nginx/logs/access.log sent; $2" \
    "location /launcher/ { root $work/www; }" \
    "location ~ ^/old/launcher/release\.json(\.sig)?$ { return 404; }" \
    "location /old/launcher/ { alias $work/www/launcher/; }"
}
{
  site "${ports[0]}" ""
  site "${ports[1]}" "limit_rate 256k;"
} | nginx_site_write "$nginx_dir" 1 'log_format sent "$bytes_sent $request_uri";'
nginx_site_start "$nginx_dir"
access_log=$nginx_dir/logs/access.log
find "$work/www" -type f -print0 | xargs -0 cat > /dev/null  # the server reads from the page cache

install=$work/install
mkdir -p "$install"
echo "installing the release once"
CORVANE_UPDATE_URL="http://127.0.0.1:${ports[0]}/launcher/" \
  "$corvane" update --dir "$install" --yes --release-key "$work/release.pub" > /dev/null

now_ns() { date +%s%N; }
# One start: prints its wall time (ms, to the tenth), processor time (ms) and the bytes nginx sent.
# A server without a record is updated from without the key: a launcher with a key refuses it.
# What a start finds: "settled", the folder as the last start with the record left it (the cache
# alone vouches for it); "kept", no note of that (the kept manifest is read and parsed); "fetched",
# neither that note nor the kept manifest (the manifest travels, is checked and parsed).
start() { # port, path below the server (launcher/ or old/launcher/), settled|kept|fetched
  local begin lines key=()
  case $3 in
    kept) rm -f "$install/.launcher/win7_verified.txt" ;;
    fetched) rm -f "$install/.launcher/win7_verified.txt" "$install/.launcher/manifest.json" ;;
  esac
  [ "$2" = launcher/ ] && key=(--release-key "$work/release.pub")
  lines=$(wc -l < "$access_log" 2> /dev/null || echo 0)
  begin=$(now_ns)
  CORVANE_UPDATE_URL="http://127.0.0.1:$1/$2" "$corvane" update --dir "$install" --yes "${key[@]}" > /dev/null
  awk -v ns="$(($(now_ns) - begin))" 'BEGIN { printf "%.1f ", ns / 1e6 }'
  children_cpu_ms  # in this shell: a command substitution would count no children
  printf " "
  sleep 0.2  # nginx writes its log line after the last byte
  tail -n +"$((lines + 1))" "$access_log" | awk '{ s += $1 } END { printf "%d", s }'
}

declare -A wall cpu sent
add() { # name, "wall cpu bytes"
  local w c b
  read -r w c b <<< "$2"
  wall[$1]="${wall[$1]:-} $w"
  cpu[$1]="${cpu[$1]:-} $c"
  sent[$1]=$b
}
for run in $(seq "$runs"); do
  echo "run $run of $runs"
  # Each settled start follows a start with the record, which leaves the folder settled.
  add old "$(start "${ports[0]}" old/launcher/ kept)"
  add kept "$(start "${ports[0]}" launcher/ kept)"
  add settled "$(start "${ports[0]}" launcher/ settled)"
  add fetched "$(start "${ports[0]}" launcher/ fetched)"
  add kept_slow "$(start "${ports[1]}" launcher/ kept)"
  add settled_slow "$(start "${ports[1]}" launcher/ settled)"
  add fetched_slow "$(start "${ports[1]}" launcher/ fetched)"
  add old_slow "$(start "${ports[1]}" old/launcher/ kept)"
done

best() { tr ' ' '\n' <<< "$1" | grep . | sort -g | head -n 1; }
median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '%-52s %12s %10s %10s %10s\n' "start with nothing to do" "bytes sent" "wall med" "wall best" "cpu med"
row() { # label, name
  printf '%-52s %12s %7.3f s %7.3f s %7.3f s\n' "$1" "${sent[$2]}" "$(awk -v v="$(median "${wall[$2]}")" 'BEGIN { print v / 1000 }')" \
    "$(awk -v v="$(best "${wall[$2]}")" 'BEGIN { print v / 1000 }')" "$(awk -v v="$(median "${cpu[$2]}")" 'BEGIN { print v / 1000 }')"
}
row "no release record (every start fetches the manifest)" old
row "signed record, folder settled by the last start" settled
row "signed record, kept manifest read and parsed" kept
row "signed record, manifest fetched, checked, parsed" fetched
row "256 KB/s: no release record" old_slow
row "256 KB/s: signed record, folder settled" settled_slow
row "256 KB/s: signed record, kept manifest" kept_slow
row "256 KB/s: signed record, manifest fetched" fetched_slow
echo
"$signature_bench" "$work/release.pub" "$work/www/launcher/release.json" "$work/www/launcher/release.json.sig"
