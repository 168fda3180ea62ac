#!/usr/bin/env bash
# Runs the network benchmark: builds the release tree, starts the local test servers (nginx and
# the scripted one) in a folder of its own, makes the large file it fetches and prints the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
if [ ! -f "$build/linux/build.ninja" ]; then
  cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF \
    -DCORVANE_BENCH=ON -DCORVANE_DEPS_PREFIX="$deps/install/linux" > /dev/null
fi
cmake --build "$build/linux" --target net_bench > /dev/null

export CORVANE_TEST_SERVERS_DIR=$build/bench-servers
set +u
source tests/servers/start.sh || { echo "net_compare.sh: the servers did not start" >&2; exit 1; }
set -u
trap stop_test_servers EXIT
[ -n "${CORVANE_TEST_HTTP_PORT:-}" ] || { echo "net_compare.sh: ${CORVANE_TEST_SERVERS_UNAVAILABLE:-no servers}" >&2; exit 1; }
head -c $((256 * 1048576)) /dev/urandom > "$CORVANE_TEST_WWW/big.bin"
"$build/linux/bench/net_bench"
