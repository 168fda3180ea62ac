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
# Every request to nginx is logged in logs/access.log. The ports, the test authority's path, the
# release key's and the access log's reach the tests through CORVANE_TEST_* variables, which
# Wine passes on to the Windows test programs. A test that needs the servers fails when they are
# not described; without nginx, openssl or python3 (outside CI) those tests are skipped with the
# reason, and in CI a missing server is an error.

_servers_src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
_servers_root=$(cd "$_servers_src/../.." && pwd)
_servers_dir=${CORVANE_TEST_SERVERS_DIR:-${CORVANE_BUILD_DIR:-$_servers_root/build}/test-servers}
source "$_servers_src/nginx_site.sh"

stop_test_servers() {
  nginx_site_stop "$_servers_dir"
  if [ -n "${_fault_server_pid:-}" ]; then
    kill "$_fault_server_pid" 2> /dev/null || true
    wait "$_fault_server_pid" 2> /dev/null || true
    _fault_server_pid=
  fi
}

_start_test_servers() {
  if [ ! -x "$(nginx_site_binary)" ] || ! command -v openssl > /dev/null || ! command -v python3 > /dev/null; then
    if [ -n "${CI:-}" ]; then
      echo "start.sh: nginx, openssl and python3 are needed for the network tests" >&2
      return 1
    fi
    export CORVANE_TEST_SERVERS_UNAVAILABLE="nginx, openssl or python3 is not installed"
    return 0
  fi

  stop_test_servers
  rm -rf "$_servers_dir"
  mkdir -p "$_servers_dir/www"
  "$_servers_src/make_certs.sh" "$_servers_dir/certs" || return 1

  # Bodies the tests fetch and compare with these files.
  head -c 4096 /dev/urandom > "$_servers_dir/www/small.bin"
  head -c 8388608 /dev/urandom > "$_servers_dir/www/large.bin"

  local ports
  ports=($(nginx_site_ports 8)) || return 1

  local d=$_servers_dir c=$_servers_dir/certs
  cat > "$d/locations.conf" <<CONF
root $d/www;
# The server's number for the connection: equal numbers mean a reused connection.
location = /conn { return 200 "\$connection"; }
# What each request asked for, so a test can tell which documents a session fetched.
access_log $d/logs/access.log;
CONF
  local site="include $d/locations.conf;"
  {
    nginx_site_server "${ports[0]}" "" "$site"
    nginx_site_server "${ports[1]}" "$c/localhost" "$site"
    nginx_site_server "${ports[2]}" "$c/expired" "$site"
    nginx_site_server "${ports[3]}" "$c/othername" "$site"
    nginx_site_server "${ports[4]}" "$c/untrusted" "$site"
    nginx_site_server "${ports[5]}" "" "keepalive_timeout 1s; $site"
    nginx_site_server "${ports[6]}" "$c/localhost" "keepalive_timeout 1s; $site"
    nginx_site_server "${ports[7]}" "$c/localhost" "$site" \
      "ssl_protocols TLSv1.2; ssl_ciphers ECDHE-ECDSA-AES256-GCM-SHA384; ssl_prefer_server_ciphers on;"
  } | nginx_site_write "$d" 1 || return 1
  nginx_site_start "$d" || return 1

  FAULT_TLS_CERT=$c/localhost.pem FAULT_TLS_KEY=$c/localhost.key \
    python3 "$_servers_src/fault_server.py" "$d/fault.ports" "$d/nginx.pid" > "$d/logs/fault.log" 2>&1 &
  _fault_server_pid=$!
  local i
  for i in $(seq 100); do
    [ -f "$d/fault.ports" ] && break
    sleep 0.1
  done
  [ -f "$d/fault.ports" ] || { stop_test_servers; return 1; }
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
  export CORVANE_TEST_ACCESS_LOG=$d/logs/access.log
  # The release key pair of make_certs.sh: the tests sign with the private key, and the test
  # launchers are built with the public one.
  export CORVANE_TEST_RELEASE_KEY=$c/release.key
}

_start_test_servers
