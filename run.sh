#!/usr/bin/env bash
# Builds the launcher's engine and runs it on a built-in demo: a small game release is published
# the way the update server offers it, then a player's installation with a changed and a missing
# file is checked against it. Nothing is downloaded yet; the check says what would be.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
./scripts/install-packages.sh
./scripts/build-deps.sh linux
cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON \
  -DCORVANE_DEPS_PREFIX="$deps/install/linux" > /dev/null
cmake --build "$build/linux" > /dev/null

demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo/game/Data/Mapas" "$demo/game/Sonido"
echo "QELD demo" > "$demo/game/Main.exe"
for i in 1 2 3 4 5; do head -c $((i * 40000)) /dev/urandom > "$demo/game/Data/Mapas/zona$i.map"; done
printf 'volumen=80\n' > "$demo/game/Sonido/música.ini"

echo "== Publishing the demo release (version 7)"
"$build/linux/tools/corvane-publish" --game "$demo/game" --out "$demo/server" --version 7
echo
echo "== A player's copy: one map changed, one missing"
cp -r "$demo/game" "$demo/install"
echo "changed" >> "$demo/install/Data/Mapas/zona2.map"
rm "$demo/install/Data/Mapas/zona4.map"
"$build/linux/tools/corvane" check --manifest "$demo/server/manifest.json" --folder "$demo/install" || true
echo
echo "== The master copy itself"
"$build/linux/tools/corvane" check --manifest "$demo/server/manifest.json" --folder "$demo/game"
