#!/usr/bin/env bash
# Where the build tree's own PostgreSQL cluster lives and how to reach it.
# Sourced by postgres-start.sh, postgres-stop.sh and the run scripts, it sets
# and exports PGHOST (the socket folder), PGPORT, PGUSER and PGDATABASE, and
# sets qx_pg_root (the cluster's folder), qx_pg_bin (the server's programs)
# and qx_pg_user (the system user the server runs as). Run as a program, it
# prints the four exports as KEY=VALUE lines, for the tests.
#
# Every build tree has a cluster of its own: the folder build/postgres/, a
# socket folder inside it and a port taken from the build tree's path, so
# that test runs of several trees on one machine never meet. The server
# listens on its Unix socket only, never on a network address.
qx_pg_build="${QX_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
qx_pg_build="$(mkdir -p "$qx_pg_build" && cd "$qx_pg_build" && pwd)"
qx_pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
qx_pg_hash="$(printf '%s' "$qx_pg_build" | cksum | cut -d ' ' -f 1)"

# The server may not run as root: as root it runs as nobody, which must then
# be able to reach the build tree; where it cannot (a tree inside a private
# home folder), the cluster moves to a folder of the tree's own in /tmp.
qx_pg_user="$(id -un)"
qx_pg_root="$qx_pg_build/postgres"
if [ "$(id -u)" -eq 0 ]; then
  qx_pg_user=nobody
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$qx_pg_build"; then
    qx_pg_root="/tmp/qxtrace-postgres-$qx_pg_hash"
  fi
fi
# A socket's path holds at most 107 bytes: a deep tree's socket goes to /tmp.
qx_pg_socket="$qx_pg_root/socket"
if [ ${#qx_pg_socket} -gt 80 ]; then
  qx_pg_socket="/tmp/qxtrace-postgres-$qx_pg_hash.socket"
fi
export PGHOST="$qx_pg_socket"
export PGPORT="$((20000 + qx_pg_hash % 20000))"
export PGUSER=qxtrace
export PGDATABASE=postgres

# Runs a command as the server's user (from /, a folder it may enter).
qx_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups "$@")
  else
    "$@"
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  printf 'PGHOST=%s\nPGPORT=%s\nPGUSER=%s\nPGDATABASE=%s\nQX_PG_BIN=%s\n' "$PGHOST" "$PGPORT" "$PGUSER" "$PGDATABASE" "$qx_pg_bin"
fi
