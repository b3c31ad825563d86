#!/usr/bin/env bash
# Stops the build tree's own PostgreSQL cluster, if it runs; its files stay
# in the build tree for the next start. A cluster or socket folder that had
# to live in /tmp (scripts/postgres-env.sh says when) goes with it.
set -euo pipefail
source "$(dirname "$0")/postgres-env.sh"
data="$qx_pg_root/data"
if [ -n "$qx_pg_bin" ] && [ -f "$data/postmaster.pid" ] &&
  qx_pg_as_owner "$qx_pg_bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  qx_pg_as_owner "$qx_pg_bin/pg_ctl" -D "$data" -m fast -w -t 60 -s stop
fi
for folder in "$qx_pg_root" "$PGHOST"; do
  case "$folder" in
    /tmp/qxtrace-postgres-*) rm -rf "$folder" ;;
  esac
done
