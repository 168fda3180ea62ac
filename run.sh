#!/usr/bin/env bash
# Builds the launcher and runs its main job on the built-in demo.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
./scripts/install-packages.sh
./scripts/build-deps.sh linux
if [ ! -f "$build/linux/build.ninja" ]; then
  cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON \
    -DCORVANE_DEPS_PREFIX="$deps/install/linux" > /dev/null
fi
cmake --build "$build/linux" > /dev/null
echo "The update session is not built yet; so far the launcher reads and checks a manifest."
echo "Parsing and building a 28,000-entry manifest:"
"$build/linux/bench/manifest_bench" --benchmark_filter=ParseAndBuild
