#!/bin/sh
# A throw-away PostgreSQL cluster for the clinic store's tests: Unix socket only, anyone local
# trusted, no fsync. The folder holding its data and socket is written to STATE.
#   cluster.sh start STATE | cluster.sh stop STATE
set -eu
action=$1
state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
# initdb refuses root: a root run works as the postgres user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case $action in
  start)
    # A short path: a socket's path may not pass 107 bytes.
    dir=$(mktemp -d /tmp/pgXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    as_server "$bin/initdb" --no-sync -A trust -U postgres -D "$dir/data" >"$dir/initdb.log"
    as_server "$bin/pg_ctl" -w -D "$dir/data" -l "$dir/server.log" \
      -o "-c listen_addresses='' -c unix_socket_directories=$dir -c fsync=off -c max_connections=200" \
      start >/dev/null
    echo "$dir" >"$state"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir=$(cat "$state")
    as_server "$bin/pg_ctl" -w -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir" "$state"
    ;;
esac
