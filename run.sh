#!/usr/bin/env bash
# Builds the launcher's engine and runs its main job on a built-in demo: a sample game (about
# 100 MB in a few hundred files) is published as version 1 and served by nginx on 127.0.0.1, and
# `corvane update` brings an empty folder up to date; then version 2 (a few files changed, one
# removed) is published and the same folder is updated again, fetching only what changed.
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
stop_nginx() {
  if [ -f "$nginx_dir/nginx.pid" ]; then
    local pid
    pid=$(cat "$nginx_dir/nginx.pid")
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    rm -f "$nginx_dir/nginx.pid"
  fi
}
stop_nginx
rm -rf "$demo"
mkdir -p "$server/launcher" "$install" "$nginx_dir/logs" "$nginx_dir/temp"
trap stop_nginx EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user_line=
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat > "$nginx_dir/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $nginx_dir/temp/body;
  proxy_temp_path $nginx_dir/temp/proxy;
  fastcgi_temp_path $nginx_dir/temp/fastcgi;
  uwsgi_temp_path $nginx_dir/temp/uwsgi;
  scgi_temp_path $nginx_dir/temp/scgi;
  default_type application/octet-stream;
  sendfile on;
  gzip off;
  keepalive_requests 100000;
  keepalive_timeout 120s;
  server {
    listen 127.0.0.1:$port;
    root $server;
    location ~ ^/launcher/(manifest|launcher/legacy)\.json\$ { add_header Cache-Control no-cache; }
  }
}
CONF
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_bin" -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/logs/error.log"
export CORVANE_UPDATE_URL="http://127.0.0.1:$port/launcher/"

# One update of the player's folder, timed; its log's closing line says what it did.
run_update() {
  local start took
  start=$(date +%s%3N)
  timeout "$update_limit" "$corvane" update --dir "$install"
  took=$(($(date +%s%3N) - start))
  printf 'took %d.%03d s; the log says: %s\n' $((took / 1000)) $((took % 1000)) \
    "$(grep -a 'listo: ' "$install/.launcher/win7_log.txt" | cut -d' ' -f2- | tr -d '\r')"
}

echo "== Version 1 of the sample game: $(python3 scripts/demo_game.py "$demo/game" 1; find "$demo/game" -type f | wc -l) files, $(du -sm "$demo/game" | cut -f1) MB"
"$publish" --game "$demo/game" --out "$server/launcher" --version 1
echo
echo "== corvane update into an empty folder ($CORVANE_UPDATE_URL)"
run_update
echo
echo "== Version 2: ten textures and one map changed, one song removed"
python3 scripts/demo_game.py "$demo/game" 2
"$publish" --game "$demo/game" --out "$server/launcher" --version 2
echo
echo "== corvane update again: only the changes travel"
run_update
diff -r --exclude=.launcher "$demo/game" "$install" > /dev/null
echo "The installation now matches version 2 byte for byte."
stop_nginx
trap - EXIT
echo
echo "Demo installation: $install"
echo "Its session log:   $install/.launcher/win7_log.txt"
