#!/usr/bin/env bash
# Stops the build tree's own PostgreSQL cluster, if it runs; its files stay
# for the next start.
set -euo pipefail
source "$(dirname "$0")/postgres-env.sh"
data="$qx_pg_root/data"
[ -n "$qx_pg_bin" ] && [ -f "$data/postmaster.pid" ] || exit 0
if qx_pg_as_owner "$qx_pg_bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  qx_pg_as_owner "$qx_pg_bin/pg_ctl" -D "$data" -m fast -w -t 60 -s stop
fi
