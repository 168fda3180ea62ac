#!/usr/bin/env bash
# Builds the launcher's engine and runs its main job on a built-in demo: a sample game (about
# 100 MB in a few hundred files) is published as version 1 and served by nginx on 127.0.0.1, and
# `corvane update` brings an empty folder up to date; then version 2 (a few files changed, one
# removed, a few bytes of a large file changed) is published and the same folder is updated again,
# fetching only what changed: the large file by the chunks that differ, from the release's chunk
# store, and the demo says how many bytes that saved against the whole files.
# Every release is signed with a key pair the demo makes for itself, and every update requires
# that signature (--release-key), as a launcher built with the key's public half would.
# Plain HTTP: a release build trusts only public root certificates, which no local server has.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
update_limit=${CORVANE_DEMO_TIMEOUT:-600}  # seconds one update may take before the demo fails

./scripts/install-packages.sh
./scripts/build-deps.sh linux
cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON \
  -DCORVANE_DEPS_PREFIX="$deps/install/linux" > /dev/null
cmake --build "$build/linux" > /dev/null
corvane=$build/linux/tools/corvane
publish=$build/linux/tools/corvane-publish

demo=$build/demo
server=$demo/server      # what nginx serves, below /launcher/
install=$demo/QELD       # the player's installation
nginx_dir=$demo/nginx
source tests/servers/nginx_site.sh
nginx_site_stop "$nginx_dir"
rm -rf "$demo"
mkdir -p "$server/launcher" "$install"
trap 'nginx_site_stop "$nginx_dir"' EXIT

port=$(nginx_site_ports 1)
nginx_site_server "$port" "" "root $server;" \
  'location ~ ^/launcher/(manifest\.json(\.gz)?|release\.json(\.sig)?|launcher/legacy\.json)$ { add_header Cache-Control no-cache; }' |
  nginx_site_write "$nginx_dir" 1
nginx_site_start "$nginx_dir"
export CORVANE_UPDATE_URL="http://127.0.0.1:$port/launcher/"

# One update of the player's folder, timed; its log's closing line says what it did.
run_update() {
  local start took
  start=$(date +%s%3N)
  timeout "$update_limit" "$corvane" update --dir "$install" --release-key "$demo/release.pub"
  took=$(($(date +%s%3N) - start))
  printf 'took %d.%03d s; the log says: %s; %s\n' $((took / 1000)) $((took % 1000)) \
    "$(grep -a 'manifest.json\(.gz\)\?: ' "$install/.launcher/win7_log.txt" | cut -d' ' -f2- | tr -d '\r')" \
    "$(grep -a 'listo: ' "$install/.launcher/win7_log.txt" | cut -d' ' -f2- | tr -d '\r')"
}

echo "== A release key pair for the demo: the private half stays in $demo/release.key"
"$publish" --new-key "$demo/release.key" > "$demo/release.pub"
echo "public half: $(cat "$demo/release.pub")"
echo
echo "== Version 1 of the sample game: $(python3 scripts/demo_game.py "$demo/game" 1; find "$demo/game" -type f | wc -l) files, $(du -sm "$demo/game" | cut -f1) MB"
"$publish" --game "$demo/game" --out "$server/launcher" --version 1 --sign-key "$demo/release.key"
echo
echo "== corvane update into an empty folder ($CORVANE_UPDATE_URL)"
run_update
echo
# What the chunks saved in the last update: the bytes its log says came as chunks, against the
# .gz sizes (csize) of the files it brought that did not come whole, i.e. what they would have cost
# without the chunk store. The files it brought are those of version 2's manifest that version 1's
# did not list with the same digest. No chunks at all fails the demo: the large file's few
# changed bytes must have come through the store.
chunk_savings() { # version 1's manifest, version 2's manifest
  grep -a 'bytes: ' "$install/.launcher/win7_log.txt" | tail -n 1 | tr -d '\r' | python3 -c '
import json, re, sys
old = {(e["path"], e["sha256"]) for e in json.load(open(sys.argv[1]))["files"]}
brought = sum(e["csize"] for e in json.load(open(sys.argv[2]))["files"] if (e["path"], e["sha256"]) not in old)
line = re.search(r"bytes: (\d+)\D+(\d+)", sys.stdin.read())
chunks, whole = (int(line[1]), int(line[2])) if line else (0, 0)
instead = brought - whole
saved = 100 * (instead - chunks) // instead if instead > 0 else 0
print("trozos: %d bytes en vez de %d (ahorro %d%%)" % (chunks, instead, saved))
if chunks == 0:
    sys.exit("the update fetched no chunks: the large file did not come by the chunk store")
' "$1" "$2"
}

echo "== Version 2: ten textures and one map changed, one song removed, a few bytes of mundo.pak changed"
python3 scripts/demo_game.py "$demo/game" 2
cp "$server/launcher/manifest.json" "$demo/manifest-1.json"
"$publish" --game "$demo/game" --out "$server/launcher" --version 2 --sign-key "$demo/release.key"
echo
echo "== corvane update again: only the changes travel"
run_update
chunk_savings "$demo/manifest-1.json" "$server/launcher/manifest.json"
diff -r --exclude=.launcher "$demo/game" "$install" > /dev/null
echo "The installation now matches version 2 byte for byte."
echo
echo "== corvane update once more: nothing changed, so only the signed release record travels"
run_update
nginx_site_stop "$nginx_dir"
trap - EXIT
echo
echo "Demo installation: $install"
echo "Its session log:   $install/.launcher/win7_log.txt"
