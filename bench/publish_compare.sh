#!/usr/bin/env bash
# Publishing a release with corvane-publish versus what a game team would script by hand:
# gzip -6 and sha256sum over a copy of the tree, on all cores through xargs -P. Then a republish
# after ten files changed. Prints the wall and processor times (user + system of every process,
# which stays meaningful on a busy machine) and their ratios.
#
#   bench/publish_compare.sh [MEGABYTES] [FILES]      (default 1024 MB in 28000 files)
#
# Needs the release build (./test.sh makes it in build/linux). The tree is generated under
# $TMPDIR and removed at the end; it takes about three times MEGABYTES of disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
megabytes=${1:-1024}
files=${2:-28000}
tool=${CORVANE_PUBLISH:-$root/build/${CORVANE_BUILD_NAME:-linux}/tools/corvane-publish}
cores=$(nproc)
[ -x "$tool" ] || { echo "build the release first: $tool is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-publish-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
game=$work/game

# A tree shaped like a game: folders of assets of mixed sizes, about half of every file
# compressible text and half random bytes, the same tree for the same arguments.
echo "generating $files files, $megabytes MB in $game"
perl -e '
  use strict; my ($dir, $files, $total) = @ARGV;
  srand(20261216);
  open(my $r, "<", "/dev/urandom") or die; my $random; read($r, $random, 8 << 20); close $r;
  my $text = ""; my @words = qw(mesh texture sound zone npc quest item shader anim frame bone light);
  $text .= $words[int(rand(@words))] . (int(rand(1000))) . ($_ % 9 ? " " : "\n") for 1 .. 1_500_000;
  my $average = $total / $files;
  for my $i (0 .. $files - 1) {
    my $folder = sprintf("%s/Data/World%02d/Zone%03d", $dir, $i % 40, $i % 700);
    system("mkdir", "-p", $folder) unless -d $folder;
    # Many small files and a few large ones, up to about three times the average.
    my $size = int($average * (0.02 + 3.136 * rand() ** 2.2));
    open(my $f, ">", sprintf("%s/asset_%05d.bin", $folder, $i)) or die;
    binmode $f;
    my $left = $size;
    while ($left > 0) {
      my $n = $left < 32768 ? $left : 32768;
      my $pool = (int(rand(2)) ? \$random : \$text);
      my $at = int(rand(length($$pool) - $n));
      print $f substr($$pool, $at, $n);
      $left -= $n;
    }
    close $f;
  }' "$game" "$files" "$((megabytes * 1048576))"
actual=$(du -sb "$game" | cut -f1)
echo "tree: $(find "$game" -type f | wc -l) files, $((actual / 1048576)) MB; $cores cores"
cat_tree() { find "$game" -type f -print0 | xargs -0 cat > /dev/null; }
cat_tree  # both sides start from the page cache

seconds() { # command...: runs it and prints its wall time and the processor time (user + system)
  # of all its processes, in seconds; the second stays meaningful when other work shares the cores
  ( local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    times > "$work/times"  # a builtin in a pipeline would run in a fresh process with no children
    awk -v a="$start" -v b="$end" 'NR == 2 {
      split($1, u, /[ms]/); split($2, s, /[ms]/)
      printf "%.3f %.3f", b - a, u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/times" )
}

by_hand() {
  local out=$work/by-hand
  rm -rf "$out"
  mkdir -p "$out/files"
  cp -a "$game/." "$out/files/"
  (cd "$out/files" && find . -type f -print0 | xargs -0 -P "$cores" -n 500 gzip -6 -n)
  (cd "$game" && find . -type f -print0 | xargs -0 -P "$cores" -n 500 sha256sum > "$out/sums.txt")
}

ours_full() {
  rm -rf "$work/ours"
  "$tool" --game "$game" --out "$work/ours" --version 1 --jobs "$cores"
}
ours_again() { "$tool" --game "$game" --out "$work/ours" --version 2 --jobs "$cores"; }

read -r hand hand_cpu <<< "$(seconds by_hand)"
read -r full full_cpu <<< "$(seconds ours_full)"
# Ten files change between two releases.
find "$game" -type f | sort | awk 'NR % 2000 == 1' | head -n 10 | while read -r f; do
  printf 'patched\n' >> "$f"
done
read -r again again_cpu <<< "$(seconds ours_again)"
"$tool" --check "$work/ours" > /dev/null || { echo "the published folder does not check" >&2; exit 1; }

printf '\n%-52s %8s %10s\n' "step" "seconds" "processor"
printf '%-52s %8.2f %10.2f\n' "gzip -6 + sha256sum, xargs -P $cores (from scratch)" "$hand" "$hand_cpu"
printf '%-52s %8.2f %10.2f\n' "corvane-publish --jobs $cores (from scratch)" "$full" "$full_cpu"
printf '%-52s %8.2f %10.2f\n' "corvane-publish republish, 10 files changed" "$again" "$again_cpu"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\nratio by hand / corvane-publish from scratch: %s (processor time: %s)\n' "$(ratio "$hand" "$full")" \
  "$(ratio "$hand_cpu" "$full_cpu")"
printf 'ratio by hand / corvane-publish republish:    %s\n' "$(ratio "$hand" "$again")"
printf 'ratio from scratch / republish:               %s\n' "$(ratio "$full" "$again")"
printf 'compressed: corvane-publish %d MB, gzip %d MB\n' \
  "$(($(du -sb "$work/ours/files" | cut -f1) / 1048576))" "$(($(du -sb "$work/by-hand/files" | cut -f1) / 1048576))"
