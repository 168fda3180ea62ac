#!/usr/bin/env bash
# Runs the network benchmark: builds the release tree (build/linux), starts the local test servers
# (nginx and the scripted one) in a folder of its own (build/bench-servers), makes the 256 MiB file
# it fetches and prints the figures of bench/net_bench.cpp side by side, each the best of five:
# 2,000 GETs of 4 KiB over one kept-alive connection versus a new connection for each (plain and
# TLS); the large body over plain HTTP versus curl; and the body over TLS versus the decryption
# speed alone of the negotiated cipher, measured in the same run in alternation with the transfers
# (AES-128-GCM by default when the record cipher runs on the processor's instructions, and
# AES-256-GCM from a server that prefers it). Besides the wall-clock ratio it prints the client's
# processor time against the ceiling and the TLS bulk rate on one core, which stay meaningful when
# nginx and other work share the processors.
#   CORVANE_FORCE_PORTABLE_GCM=1 bench/net_compare.sh   the same with mbedTLS's own GCM (the
#                                                       default suite is then ChaCha20-Poly1305)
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
