# shellcheck shell=bash
# Sourced by everything that serves files from Debian's nginx on 127.0.0.1 (run.sh's demo,
# tests/servers/start.sh, bench/update_compare.sh). A site is one folder that holds its
# nginx.conf, nginx.pid, logs/ and temp/; nginx writes nothing outside it, so several sites (and
# several worktrees) run side by side without root's default paths.
#
#   nginx_site_ports COUNT               prints COUNT free ports on 127.0.0.1, space separated
#   nginx_site_server PORT CERT TEXT...  prints one server block: plain HTTP when CERT is empty,
#                                        otherwise TLS with CERT.pem and CERT.key; TEXT is its body
#   nginx_site_write DIR WORKERS TEXT... writes DIR/nginx.conf: the common settings, TEXT as more
#                                        http-level directives, and the server blocks read from stdin
#   nginx_site_start DIR                 starts nginx on DIR and waits for its pid file
#   nginx_site_stop DIR                  stops it and waits until it has gone
#
# Every function returns non-zero on failure instead of leaving the shell, so callers with and
# without `set -e` can use them.

nginx_site_binary() {
  command -v nginx || echo /usr/sbin/nginx
}

# The kernel picks the ports; all of them are bound at once, so they differ, and released
# together for nginx to take a moment later.
nginx_site_ports() { # count
  python3 - "$1" <<'PY'
import socket, sys
socks = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

nginx_site_server() { # port, certificate path without .pem/.key (empty: plain), directives...
  local port=$1 cert=$2
  shift 2
  if [ -z "$cert" ]; then
    printf '  server { listen 127.0.0.1:%s; %s }\n' "$port" "$*"
  else
    printf '  server { listen 127.0.0.1:%s ssl; ssl_certificate %s.pem; ssl_certificate_key %s.key;\n           %s }\n' \
      "$port" "$cert" "$cert" "$*"
  fi
}

# Kept-alive connections last as long as any client here keeps one (a whole update or benchmark
# run); sendfile and no gzip serve the published .gz files as they are. nginx runs as root only
# when started by root, where its default user could not read a worktree under /root.
nginx_site_write() { # folder, worker processes, http directives... (server blocks on stdin)
  local dir=$1 workers=$2 user_line=
  shift 2
  mkdir -p "$dir/logs" "$dir/temp" || return 1
  [ "$(id -u)" -eq 0 ] && user_line="user root;"
  {
    cat <<CONF
$user_line
worker_processes $workers;
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
events { worker_connections $((512 * workers)); }
http {
  access_log off;
  client_body_temp_path $dir/temp/body;
  proxy_temp_path $dir/temp/proxy;
  fastcgi_temp_path $dir/temp/fastcgi;
  uwsgi_temp_path $dir/temp/uwsgi;
  scgi_temp_path $dir/temp/scgi;
  default_type application/octet-stream;
  sendfile on;
  gzip off;
  keepalive_requests 1000000;
  keepalive_timeout 120s;
CONF
    local directive
    for directive in "$@"; do
      printf '  %s\n' "$directive"
    done
    cat
    echo "}"
  } > "$dir/nginx.conf"
}

# nginx leaves its starting process before the master writes the pid file; waiting for it here
# means a stop right after a start always finds the master.
nginx_site_start() { # folder
  local dir=$1
  "$(nginx_site_binary)" -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" || return 1
  for _ in $(seq 100); do
    [ -s "$dir/nginx.pid" ] && return 0
    sleep 0.1
  done
  echo "nginx_site.sh: nginx in $dir wrote no pid file" >&2
  return 1
}

nginx_site_stop() { # folder
  local dir=$1 pid
  [ -f "$dir/nginx.pid" ] || return 0
  pid=$(cat "$dir/nginx.pid")
  kill "$pid" 2> /dev/null || true
  for _ in $(seq 50); do  # nginx removes its pid file as it leaves
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  rm -f "$dir/nginx.pid"
}
