#!/usr/bin/env bash
# Starts the build tree's own PostgreSQL cluster (scripts/postgres-env.sh says
# where), making it first if there is none: trust authentication on its Unix
# socket only, pg_stat_statements loaded, nothing written to disk that a
# crash would need. A cluster already running is left running.
#
#   scripts/postgres-start.sh        (QX_BUILD_DIR names another build tree)
#
# Stop it with scripts/postgres-stop.sh.
set -euo pipefail
source "$(dirname "$0")/postgres-env.sh"
if [ -z "$qx_pg_bin" ]; then
  echo "postgres-start: no PostgreSQL server is installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
data="$qx_pg_root/data"
if [ ! -f "$data/PG_VERSION" ]; then
  rm -rf "$data"
  mkdir -p "$qx_pg_root"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$qx_pg_root"
  qx_pg_as_owner "$qx_pg_bin/initdb" -D "$data" -U "$PGUSER" --auth=trust --encoding=UTF8 \
    --locale=C --no-sync --no-instructions >"$qx_pg_root/initdb.log" 2>&1 || {
    cat "$qx_pg_root/initdb.log" >&2
    exit 1
  }
  echo "include = 'qxtrace.conf'" >>"$data/postgresql.conf"
fi
if qx_pg_as_owner "$qx_pg_bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  exit 0
fi
mkdir -p "$PGHOST"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$PGHOST"
# The settings that depend on where the tree is are written at every start.
qx_pg_as_owner tee "$data/qxtrace.conf" >/dev/null <<CONF
listen_addresses = ''
port = $PGPORT
unix_socket_directories = '$PGHOST'
shared_preload_libraries = 'pg_stat_statements'
pg_stat_statements.track_utility = on
shared_buffers = 32MB
fsync = off
synchronous_commit = off
full_page_writes = off
# Texts and times that read the same on every machine.
timezone = 'UTC'
lc_messages = 'C'
datestyle = 'iso, mdy'
CONF
if ! qx_pg_as_owner "$qx_pg_bin/pg_ctl" -D "$data" -l "$qx_pg_root/server.log" -w -t 60 -s start; then
  tail -n 20 "$qx_pg_root/server.log" >&2
  exit 1
fi
