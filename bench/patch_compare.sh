#!/usr/bin/env bash
# What a patch costs a player, side by side, on the reference release served by nginx on
# 127.0.0.1. Release 2 is derived from release 1 (bench/derive_release.py) once per scenario:
#   1  1 MB changed in the middle of the largest file
#   2  4 KiB inserted near the start of the large file closest to 50 MB
#   3  twenty files moved to other folders (their old paths go on the publisher's delete list)
#   4  1 % of the files changed, each in about 1 % of its bytes
#   5  the largest file changed through and through, its download cut at 90 % and resumed: the
#      installed folder holds the first 90 % of the new file as "<target>.crvdl", which is what a
#      cut download leaves behind
#   6  a fresh install of release 1
# and each is brought up to date four ways:
#   ours     `corvane update` of an installed release 1 against release 2 published with its
#            signed record and chunk store
#   whole    the same launcher against the same release with no record and no store (only
#            manifest.json and the .gz files), which fetches the whole .gz of every changed file
#   zsync    `zsync -i OLD` of every changed file against a .zsync made by `zsyncmake` beside it,
#            over the same nginx with range requests (5: the old file and the cut download as seeds)
#   xdelta3  the size of `xdelta3 -e -s OLD NEW` for every changed file: the floor, nothing that
#            travels knows the old bytes better (5: the cut download as the source)
# Bytes are nginx's body bytes for the session's requests (its access log): "files" are the
# requests below files/ and store/ (whole .gz, chunk indexes, chunks), "session" adds
# manifest.json and the release record. The launcher's own "bytes:" log line is shown beside them.
# Also: scenario 1 through a line of 1 MiB/s (bench/slow_line.py in front of nginx: its
# limit_rate would not slow a session of small requests), ours against the whole .gz (run when
# that takes under 30 s, otherwise estimated from its bytes at 1 MiB/s and marked so); the processor time of cutting and hashing a local copy (build/linux/bench/chunk_store_bench);
# the peak memory of scenario 1's session (/usr/bin/time -v). Scenario 6 is timed RUNS times,
# interleaved (median); the others are counted in bytes, once.
#
#   bench/patch_compare.sh [--release DIR] [--files N] [--bytes N] [--scenarios 1,2,...] [--runs N]
#   bench/patch_compare.sh --release /var/tmp/qeld-ref      the reference release, kept in DIR
#   bench/patch_compare.sh --files 400 --bytes 300000000    a smaller one for a quick run
#
# --release keeps the generated release (bench/gen_release.py) in DIR; --files and --bytes shrink
# it. Needs the release build with benchmarks (./run.sh or ./test.sh make build/linux), nginx,
# zsync, zsyncmake, xdelta3 and /usr/bin/time. Everything else lives under $TMPDIR and is removed
# at the end: release 1 published once, each scenario's release 2 and installed folders made of
# hard links to it, so a run takes about twice the release's size of disk. The signing key is
# made for the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gen_options=()
release=
scenarios=1,2,3,4,5,6
runs=1
usage="usage: $0 [--release DIR] [--files N] [--bytes N] [--scenarios 1,2,...] [--runs N]"
while [ $# -gt 0 ]; do
  case $1 in
    --files) gen_options+=(--files "$2"); shift 2 ;;
    --bytes) gen_options+=(--target-bytes "$2"); shift 2 ;;
    --release) release=$2; shift 2 ;;
    --scenarios) scenarios=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[[ $scenarios =~ ^[1-6](,[1-6])*$ ]] || { echo "$usage" >&2; exit 2; }
wanted() { [[ ",$scenarios," == *",$1,"* ]]; }
source "$root/bench/bench_release.sh"
build=$root/build/${CORVANE_BUILD_NAME:-linux}
corvane=$build/tools/corvane
publish=$build/tools/corvane-publish
chunk_bench=$build/bench/chunk_store_bench
bench_require_built "$corvane" "$publish" "$chunk_bench"
for tool in zsync zsyncmake xdelta3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 1; }
done

bench_work_folder patch-bench
bench_reference_release "$release" "$root/bench/gen_release.py" "${gen_options[@]}"
game1=$(readlink -f "$work/ref/game")
sites=$work/sites

"$publish" --new-key "$work/release.key" > "$work/release.pub" 2> /dev/null
echo "publishing release 1 with its chunk store"
"$publish" --game "$game1" --out "$sites/v1/launcher" --version 1 --sign-key "$work/release.key" > /dev/null 2>&1
echo "release: $(find "$game1" -type f | wc -l) files, $(($(du -sb "$game1" | cut -f1) / 1048576)) MiB;" \
  "manifest.json $(stat -c %s "$sites/v1/launcher/manifest.json") bytes; $(nproc) cores"

# The same published release as a server without a record or a store would offer it: links to
# its manifest and .gz files only.
plain_site() { # site name
  mkdir -p "$sites/$1-plain/launcher"
  cp -al "$sites/$1/launcher/files" "$sites/$1/launcher/manifest.json" "$sites/$1-plain/launcher/"
}
plain_site v1

ports=($(nginx_site_ports 2))
nginx_site_server "${ports[0]}" "" "access_log $nginx_dir/logs/access.log sent; root $sites;" |
  nginx_site_write "$nginx_dir" 1 'log_format sent "$body_bytes_sent $request_uri";'
nginx_site_start "$nginx_dir"
python3 "$root/bench/slow_line.py" "${ports[1]}" "${ports[0]}" 1048576 &
line_pid=$!
trap 'kill "$line_pid" 2> /dev/null; nginx_site_stop "$nginx_dir"; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  (: > "/dev/tcp/127.0.0.1/${ports[1]}") 2> /dev/null && break
  sleep 0.1
done
access_log=$nginx_dir/logs/access.log
touch "$access_log"
warm() { find "$1" -type f -print0 | xargs -0 cat > /dev/null; }  # the server reads from the page cache
warm "$sites/v1"

now_ns() { date +%s%N; }
log_lines() { wc -l < "$access_log"; }
# The body bytes nginx sent since line $1 of its log: all of them, and those below files/ or store/.
sent_since() { # line count before, result variable prefix
  sleep 0.2  # nginx writes its log line after the last byte
  tail -n +"$(($1 + 1))" "$access_log" |
    awk '{ all += $1 } $2 ~ /\/launcher\/(files|store)\// || $2 ~ /\/zsync\// { files += $1 } END { printf "%d %d", all, files }'
}

# Results, by run name: wall and processor ms, peak memory in KiB, bytes nginx sent (all, files),
# and the launcher's "bytes:" line (chunks, whole files, copied).
declare -A wall cpu rss sent files logged
# One launcher session; the release key when the site has a record.
session() { # run name, site (path below the server), folder, port (default: full speed)
  local name=$1 site=$2 dest=$3 port=${4:-${ports[0]}} key=() lines begin took
  [[ $site == *-plain ]] || key=(--release-key "$work/release.pub")
  lines=$(log_lines)
  begin=$(now_ns)
  CORVANE_UPDATE_URL="http://127.0.0.1:$port/$site/launcher/" \
    /usr/bin/time -v -o "$work/time.log" "$corvane" update --dir "$dest" --yes "${key[@]}" > "$work/session.out" 2>&1 ||
    { echo "the update of $name failed:" >&2; cat "$work/session.out" >&2; exit 1; }
  took=$((($(now_ns) - begin) / 1000000))
  wall[$name]="${wall[$name]:-} $took"
  cpu[$name]="${cpu[$name]:-} $(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%d", t * 1000 }' "$work/time.log")"
  rss[$name]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log")
  read -r "sent[$name]" "files[$name]" <<< "$(sent_since "$lines")"
  logged[$name]=$(grep -a 'bytes: ' "$dest/.launcher/win7_log.txt" | tail -n 1 |
    sed -E 's/.*bytes: ([0-9]+)[^0-9]+([0-9]+)[^0-9]+([0-9]+).*/\1 \2 \3/' | tr -d '\r')
  logged[$name]=${logged[$name]:-0 0 0}
}

# An installed folder to update: links to the base installation's files, and a copy of its
# .launcher folder, which the session rewrites in place.
install_copy() { # destination
  mkdir -p "$1"
  cp -al "$work/base/." "$1/"
  rm -rf "$1/.launcher"
  cp -a "$work/base/.launcher" "$1/.launcher"
}

# The changed files as the update must leave them: each new path holds release 2's bytes and
# each path a file moved away from is gone.
check_install() { # folder, game 2, changes list
  local before after
  while IFS=$'\t' read -r before after; do
    cmp -s "$2/$after" "$1/$after" || { echo "$1: $after is not release 2's" >&2; exit 1; }
    [ "$before" = "$after" ] || [ ! -e "$1/$before" ] || { echo "$1: $before was not removed" >&2; exit 1; }
  done < "$3"
}

median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "installing release 1 (scenario 6 when asked for: the fresh installs are timed)"
for _ in $(seq "$(wanted 6 && echo "$runs" || echo 1)"); do
  rm -rf "$work/base" "$work/fresh-plain"
  if wanted 6; then
    mkdir -p "$work/fresh-plain"
    session fresh_whole v1-plain "$work/fresh-plain"
  fi
  mkdir -p "$work/base"
  session fresh_ours v1 "$work/base"
done
rm -rf "$work/fresh-plain"

kinds=(middle insert move spread rewrite)
declare -A changed_bytes zsync_bytes xdelta_bytes
for s in 1 2 3 4 5; do
  wanted "$s" || continue
  kind=${kinds[$((s - 1))]}
  game2=$work/game-$s
  changes=$work/changes-$s.tsv
  python3 "$root/bench/derive_release.py" "$kind" "$game1" "$game2" > "$changes"
  echo "scenario $s ($kind): $(wc -l < "$changes") files changed; publishing release 2"
  cp -al "$sites/v1" "$sites/s$s"
  "$publish" --game "$game2" --out "$sites/s$s/launcher" --version 2 --sign-key "$work/release.key" > /dev/null 2>&1
  plain_site "s$s"

  # zsync's side: every changed file beside its .zsync, made by zsyncmake as a server would.
  mkdir -p "$sites/s$s/zsync"
  i=0
  total=0
  while IFS=$'\t' read -r before after; do
    i=$((i + 1))
    ln "$game2/$after" "$sites/s$s/zsync/$i.bin"
    zsyncmake -u "$i.bin" -o "$sites/s$s/zsync/$i.zsync" "$sites/s$s/zsync/$i.bin" 2> /dev/null
    total=$((total + $(stat -c %s "$game2/$after")))
  done < "$changes"
  changed_bytes[$s]=$total
  warm "$sites/s$s"

  for way in ours whole; do
    install_copy "$work/inst-$way"
  done
  if [ "$s" = 5 ]; then
    IFS=$'\t' read -r before after < "$changes"
    size=$(stat -c %s "$game2/$after")
    for way in ours whole; do
      head -c "$((size * 9 / 10))" "$game2/$after" > "$work/inst-$way/$after.crvdl"
    done
    cp "$work/inst-ours/$after.crvdl" "$work/leftover"
  fi
  session "ours_$s" "s$s" "$work/inst-ours"
  session "whole_$s" "s$s-plain" "$work/inst-whole"
  for way in ours whole; do
    check_install "$work/inst-$way" "$game2" "$changes"
  done
  if [ "$s" = 1 ]; then
    rm -rf "$work/inst-ours"
    install_copy "$work/inst-ours"
    session slow_ours s1 "$work/inst-ours" "${ports[1]}"
    check_install "$work/inst-ours" "$game2" "$changes"
    if [ "${files[whole_1]}" -lt $((30 * 1048576)) ]; then
      rm -rf "$work/inst-whole"
      install_copy "$work/inst-whole"
      session slow_whole s1-plain "$work/inst-whole" "${ports[1]}"
      slow_whole_estimated=
    else
      wall[slow_whole]=$((sent[whole_1] * 1000 / 1048576))
      slow_whole_estimated=" (estimated)"
    fi
  fi

  # zsync and xdelta3, file by file, from the installed release 1.
  mkdir -p "$work/zs"
  lines=$(log_lines)
  i=0
  xd=0
  while IFS=$'\t' read -r before after; do
    i=$((i + 1))
    seeds=(-i "$work/base/$before")
    source_file=$work/base/$before
    if [ "$s" = 5 ]; then
      seeds+=(-i "$work/leftover")
      source_file=$work/leftover
    fi
    rm -f "$work/zs/out"*
    (cd "$work/zs" && zsync -q "${seeds[@]}" -o out "http://127.0.0.1:${ports[0]}/s$s/zsync/$i.zsync" > /dev/null 2>&1) ||
      { echo "zsync failed for $after" >&2; exit 1; }
    cmp -s "$work/zs/out" "$game2/$after" || { echo "zsync made a different $after" >&2; exit 1; }
    xdelta3 -e -f -s "$source_file" "$game2/$after" "$work/delta"
    xd=$((xd + $(stat -c %s "$work/delta")))
  done < "$changes"
  read -r _ zsync_bytes[$s] <<< "$(sent_since "$lines")"
  xdelta_bytes[$s]=$xd
  rm -rf "$work/inst-ours" "$work/inst-whole" "$work/zs" "$work/leftover" "$work/delta" "$game2" \
    "${sites:?}/s$s" "$sites/s$s-plain"
done

cut_s_per_gb=$("$chunk_bench" --benchmark_filter='^BM_CutAndHash$' --benchmark_format=json 2> /dev/null |
  python3 -c 'import json, sys; print("%.2f" % json.load(sys.stdin)["benchmarks"][0]["s_per_GB"])')

echo
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-); $(nproc) cores"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
mb() { awk -v b="$1" 'BEGIN { if (b >= 1e6) printf "%.2f MB", b / 1e6; else printf "%.1f KB", b / 1e3 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else printf "-" }'; }
verdict() { awk "BEGIN { exit !($1) }" && echo yes || echo NO; }
names=("" "1 MB in the middle of the largest file" "4 KiB inserted near the start of a ~50 MB file"
  "20 files moved to other folders" "1 % of the files, 1 % of each" "cut at 90 % and resumed")
echo "| scenario | changed files | whole .gz (files / session) | ours (files / session) | ours' log: chunks, whole, copied | zsync | xdelta3 | ours / xdelta3 | ours / zsync | goal | met |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for s in 1 2 3 4 5; do
  wanted "$s" || continue
  o=${files[ours_$s]} w=${files[whole_$s]} z=${zsync_bytes[$s]} x=${xdelta_bytes[$s]} c=${changed_bytes[$s]}
  case $s in
    1 | 2) goal="<= 1.5x xdelta3, < zsync"; met=$(verdict "$o <= 1.5 * $x && $o < $z") ;;
    3) goal="< 1 % of the moved files"; met=$(verdict "$o < $c / 100") ;;
    4) goal="<= 1/10 of whole .gz"; met=$(verdict "$o * 10 <= $w") ;;
    5) goal="<= 12 % of the file"; met=$(verdict "$o <= 0.12 * $c") ;;
  esac
  printf '| %s. %s | %s | %s / %s | %s / %s | %s | %s | %s | %s | %s | %s | %s |\n' "$s" "${names[$s]}" "$(mb "$c")" \
    "$(mb "$w")" "$(mb "${sent[whole_$s]}")" "$(mb "$o")" "$(mb "${sent[ours_$s]}")" \
    "$(tr ' ' '\n' <<< "${logged[ours_$s]}" | while read -r n; do mb "$n"; echo; done | paste -sd, | sed 's/,/, /g')" \
    "$(mb "$z")" "$(mb "$x")" "$(ratio "$o" "$x")" "$(ratio "$o" "$z")" "$goal" "$met"
done
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f s", ms / 1000 }'; }
if wanted 6; then
  fw=$(median "${wall[fresh_whole]}") fo=$(median "${wall[fresh_ours]}")
  cw=$(median "${cpu[fresh_whole]}") co=$(median "${cpu[fresh_ours]}")
  printf '| 6. fresh install (median of %d) | - | %s / %s, %s wall, %s cpu | %s / %s, %s wall, %s cpu | - | - | - | - | - | no slower than whole .gz | %s |\n' \
    "$runs" "$(mb "${files[fresh_whole]}")" "$(mb "${sent[fresh_whole]}")" "$(seconds "$fw")" "$(seconds "$cw")" \
    "$(mb "${files[fresh_ours]}")" "$(mb "${sent[fresh_ours]}")" "$(seconds "$fo")" "$(seconds "$co")" \
    "$(verdict "$fo <= $fw && $co <= $cw && ${files[fresh_ours]} <= ${files[fresh_whole]}")"
fi
if wanted 1; then
  printf '| 1 at 1 MB/s | - | %s%s | %s | - | - | - | - | - | ours < 5 s | %s |\n' "$(seconds "${wall[slow_whole]}")" \
    "$slow_whole_estimated" "$(seconds "${wall[slow_ours]}")" "$(verdict "${wall[slow_ours]} < 5000")"
  printf '| peak memory of scenario 1 | - | %d MB | %d MB | - | - | - | - | - | ours < 32 MB | %s |\n' \
    "$((rss[whole_1] / 1024))" "$((rss[ours_1] / 1024))" "$(verdict "${rss[ours_1]} < 32 * 1024")"
fi
printf '| cutting and hashing a local copy | - | - | %s processor s per GB | - | - | - | - | - | < 1 s per GB | %s |\n' \
  "$cut_s_per_gb" "$(verdict "$cut_s_per_gb < 1")"
