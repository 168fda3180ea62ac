# Sourced by test.sh (and by the network benchmark): starts the servers the network tests talk to,
# all on 127.0.0.1 and on free ports, with every generated file under build/test-servers, and
# exports where they are. Defines stop_test_servers, which stops them again.
#   nginx: plain HTTP, TLS with a valid "localhost" certificate, TLS with an expired one, with one
#          for another name, with one from an authority the tests do not trust, and plain and TLS
#          servers that close idle kept-alive connections after one second, and a TLS server that
#          picks AES-256-GCM (the benchmark compares it with the library's own AES-GCM speed).
#   fault_server.py: scripted answers no real server gives on request, and a port that accepts
#          connections and never answers; over TLS too, and TLS servers that drip their handshake
#          or the records of their answers.
# The ports and the test authority's path reach the tests through CORVANE_TEST_* variables, which
# Wine passes on to the Windows test programs. A test that needs the servers fails when they are
# not described; without nginx, openssl or python3 (outside CI) those tests are skipped with the
# reason, and in CI a missing server is an error.

_servers_src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
_servers_root=$(cd "$_servers_src/../.." && pwd)
_servers_dir=${CORVANE_TEST_SERVERS_DIR:-${CORVANE_BUILD_DIR:-$_servers_root/build}/test-servers}

stop_test_servers() {
  if [ -f "$_servers_dir/nginx.pid" ]; then
    local pid i
    pid=$(cat "$_servers_dir/nginx.pid")
    kill "$pid" 2> /dev/null || true
    for i in $(seq 50); do  # nginx removes its pid file as it leaves
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    rm -f "$_servers_dir/nginx.pid"
  fi
  if [ -n "${_fault_server_pid:-}" ]; then
    kill "$_fault_server_pid" 2> /dev/null || true
    wait "$_fault_server_pid" 2> /dev/null || true
    _fault_server_pid=
  fi
}

_start_test_servers() {
  local nginx_bin
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  if [ ! -x "$nginx_bin" ] || ! command -v openssl > /dev/null || ! command -v python3 > /dev/null; then
    if [ -n "${CI:-}" ]; then
      echo "start.sh: nginx, openssl and python3 are needed for the network tests" >&2
      return 1
    fi
    export CORVANE_TEST_SERVERS_UNAVAILABLE="nginx, openssl or python3 is not installed"
    return 0
  fi

  stop_test_servers
  rm -rf "$_servers_dir"
  mkdir -p "$_servers_dir/www" "$_servers_dir/temp" "$_servers_dir/logs"
  "$_servers_src/make_certs.sh" "$_servers_dir/certs" || return 1

  # Bodies the tests fetch and compare with these files.
  head -c 4096 /dev/urandom > "$_servers_dir/www/small.bin"
  head -c 8388608 /dev/urandom > "$_servers_dir/www/large.bin"

  # Free ports: bound together by the kernel, then released for nginx to take.
  local ports
  ports=($(python3 -c '
import socket
socks = [socket.socket() for _ in range(8)]
for s in socks: s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))')) || return 1

  local d=$_servers_dir c=$_servers_dir/certs user_line=
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  cat > "$d/locations.conf" <<CONF
root $d/www;
# The server's number for the connection: equal numbers mean a reused connection.
location = /conn { return 200 "\$connection"; }
CONF
  _servers_tls() { # certificate name
    printf 'ssl_certificate %s/%s.pem; ssl_certificate_key %s/%s.key;' "$c" "$1" "$c" "$1"
  }
  cat > "$d/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $d/nginx.pid;
error_log $d/logs/error.log warn;
events { worker_connections 512; }
http {
  access_log off;
  client_body_temp_path $d/temp/body;
  proxy_temp_path $d/temp/proxy;
  fastcgi_temp_path $d/temp/fastcgi;
  uwsgi_temp_path $d/temp/uwsgi;
  scgi_temp_path $d/temp/scgi;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 1000000;
  keepalive_timeout 120s;
  server { listen 127.0.0.1:${ports[0]}; include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[1]} ssl; $(_servers_tls localhost) include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[2]} ssl; $(_servers_tls expired) include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[3]} ssl; $(_servers_tls othername) include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[4]} ssl; $(_servers_tls untrusted) include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[5]}; keepalive_timeout 1s; include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[6]} ssl; keepalive_timeout 1s; $(_servers_tls localhost) include $d/locations.conf; }
  server { listen 127.0.0.1:${ports[7]} ssl; $(_servers_tls localhost) include $d/locations.conf;
           ssl_protocols TLSv1.2; ssl_ciphers ECDHE-ECDSA-AES256-GCM-SHA384; ssl_prefer_server_ciphers on; }
}
CONF
  "$nginx_bin" -p "$d" -c "$d/nginx.conf" -e "$d/logs/error.log" || return 1

  FAULT_TLS_CERT=$c/localhost.pem FAULT_TLS_KEY=$c/localhost.key \
    python3 "$_servers_src/fault_server.py" "$d/fault.ports" "$d/nginx.pid" > "$d/logs/fault.log" 2>&1 &
  _fault_server_pid=$!
  local i
  for i in $(seq 100); do
    [ -f "$d/fault.ports" ] && [ -f "$d/nginx.pid" ] && break
    sleep 0.1
  done
  [ -f "$d/fault.ports" ] && [ -f "$d/nginx.pid" ] || { stop_test_servers; return 1; }
  local fault
  read -r -a fault < "$d/fault.ports"

  export CORVANE_TEST_HTTP_PORT=${ports[0]}
  export CORVANE_TEST_HTTPS_PORT=${ports[1]}
  export CORVANE_TEST_EXPIRED_PORT=${ports[2]}
  export CORVANE_TEST_OTHERNAME_PORT=${ports[3]}
  export CORVANE_TEST_UNTRUSTED_PORT=${ports[4]}
  export CORVANE_TEST_IDLE_HTTP_PORT=${ports[5]}
  export CORVANE_TEST_IDLE_HTTPS_PORT=${ports[6]}
  export CORVANE_TEST_AES_GCM_PORT=${ports[7]}
  export CORVANE_TEST_SCRIPTED_PORT=${fault[0]}
  export CORVANE_TEST_SILENT_PORT=${fault[1]}
  export CORVANE_TEST_SCRIPTED_TLS_PORT=${fault[2]}
  export CORVANE_TEST_DRIP_HANDSHAKE_PORT=${fault[3]}
  export CORVANE_TEST_DRIP_RECORD_PORT=${fault[4]}
  export CORVANE_TEST_CA_DER=$c/ca.der
  export CORVANE_TEST_WWW=$d/www
}

_start_test_servers
