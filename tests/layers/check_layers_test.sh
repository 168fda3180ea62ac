#!/usr/bin/env bash
# The layer check must pass on the tree and fail on a tree where a lower layer includes a higher
# one, naming the file: otherwise a broken check would let every backwards include through.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -DCORVANE_SOURCE_ROOT="$root" -DSTAMP="$work/tree.stamp" -P "$root/cmake/check_layers.cmake"

mkdir -p "$work/tree/platform" "$work/tree/support" "$work/tree/records" "$work/tree/engine" "$work/tree/pipeline"
printf '#pragma once\n' > "$work/tree/support/text.h"
printf '#pragma once\n' > "$work/tree/records/status_board.h"
printf '#pragma once\n' > "$work/tree/engine/update_session.h"
printf '#include "support/text.h"\n' > "$work/tree/platform/files_posix.cpp"
printf '#include "records/status_board.h"\n#include "engine/update_session.h"\n' > "$work/tree/pipeline/fetch.cpp"
if cmake -DCORVANE_SOURCE_ROOT="$work/tree" -DSTAMP="$work/bad.stamp" -P "$root/cmake/check_layers.cmake" \
    > "$work/out.txt" 2>&1; then
  echo "the layer check accepted platform including support"; exit 1
fi
grep -q 'platform/files_posix.cpp (platform) includes support/text.h (support)' "$work/out.txt" ||
  { cat "$work/out.txt"; exit 1; }
grep -q 'pipeline/fetch.cpp (pipeline) includes engine/update_session.h (engine)' "$work/out.txt" ||
  { cat "$work/out.txt"; exit 1; }
# The shared records sit below the pipeline: that include is allowed.
if grep -q 'status_board' "$work/out.txt"; then cat "$work/out.txt"; exit 1; fi
[ ! -f "$work/bad.stamp" ]
echo "layer check: ok"
