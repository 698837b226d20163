#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a private folder on a private port and socket.
#
#   scripts/pg-cluster.sh start   create (afresh) and start the cluster, print its libpq environment
#   scripts/pg-cluster.sh stop    stop the cluster and remove its folder
#   scripts/pg-cluster.sh env     print the libpq environment (eval "$(scripts/pg-cluster.sh env)")
#
# Settings: KELM_PG_DIR (folder), KELM_PG_PORT (port), KELM_PG_PASSWORD (password of the
# superuser "postgres" for TCP logins). The password never appears on a command line: it
# goes to initdb through a file and to clients through a password file (PGPASSFILE).
set -euo pipefail

port=${KELM_PG_PORT:-54329}
dir=${KELM_PG_DIR:-${TMPDIR:-/tmp}/kelm-pgcluster-$port}
password=${KELM_PG_PASSWORD:-1}
superuser=postgres

pg_bin() {
  local b
  for b in /usr/lib/postgresql/*/bin; do
    [ -x "$b/initdb" ] && { echo "$b"; return; }
  done
  command -v initdb >/dev/null && { dirname "$(command -v initdb)"; return; }
  echo "pg-cluster: PostgreSQL server binaries (initdb) not found" >&2
  exit 1
}

# initdb refuses to run as root: the server runs as an unprivileged owner.
server_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    if id postgres >/dev/null 2>&1; then echo postgres; return; fi
    id kelmpg >/dev/null 2>&1 || useradd --system --no-create-home kelmpg
    echo kelmpg
  else
    id -un
  fi
}

as_owner() {
  local owner=$1; shift
  if [ "$(id -un)" = "$owner" ]; then "$@"; else runuser -u "$owner" -- "$@"; fi
}

print_env() {
  cat <<ENV
export PGHOST=127.0.0.1
export PGPORT=$port
export PGUSER=$superuser
export PGDATABASE=postgres
export PGPASSFILE=$dir/pgpass
export KELM_PG_SOCKET_DIR=$dir/socket
ENV
}

stop_cluster() {
  local bin; bin=$(pg_bin)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$(stat -c %U "$dir/data")" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

start_cluster() {
  local bin owner
  bin=$(pg_bin)
  owner=$(server_owner)
  stop_cluster
  mkdir -p "$dir/data" "$dir/socket"
  chmod 755 "$dir"
  chown "$owner" "$dir/data" "$dir/socket"
  chmod 700 "$dir/data"

  local pwfile="$dir/data.pw"
  ( umask 077; printf '%s\n' "$password" > "$pwfile" )
  chown "$owner" "$pwfile"
  as_owner "$owner" "$bin/initdb" -D "$dir/data" -U "$superuser" --pwfile="$pwfile" \
    -E UTF8 --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$pwfile"

  cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir/socket'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 100
# pg_dump locks every table it dumps in one transaction: the benchmark's 50,000 tables need
# more lock slots than the default 64 per connection give.
max_locks_per_transaction = 1024
CONF
  as_owner "$owner" "$bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 start >/dev/null \
    || { cat "$dir/data/server.log" >&2; exit 1; }

  ( umask 077; printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$superuser" "$password" > "$dir/pgpass" )
  print_env
}

case "${1:-}" in
  start) start_cluster ;;
  stop) stop_cluster ;;
  env) print_env ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
