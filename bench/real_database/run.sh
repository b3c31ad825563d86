#!/usr/bin/env bash
# The real-database benchmark, in one command from a fresh clone:
#
#   bench/real_database/run.sh [--rounds N] [--peer-runs N]
#
# Under Wine, qxrealbench.exe plays sessions of the reference session's
# shape through the ODBC driver to a SQLite file, untraced and traced in
# turns; natively, the peer makes the same ODBC calls through unixODBC with
# its trace off and on, in turns. Then the same against a database server:
# the bench build tree's own PostgreSQL cluster, through the PostgreSQL ODBC
# driver (32-bit under Wine, the machine's own for the peer). Checks that
# both make the same ODBC calls, and writes docs/performance-real-database.md.
# Builds into build-bench/ (or $QX_BENCH_BUILD_DIR). Leaves no wineserver and
# no server running.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/real_database"
build="${QX_BENCH_BUILD_DIR:-$root/build-bench}"
rounds=15
peer_runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --peer-runs) peer_runs="$2"; shift 2 ;;
    *) echo "usage: bench/real_database/run.sh [--rounds N] [--peer-runs N]" >&2; exit 2 ;;
  esac
done

# --- what is missing: the cross build's packages, and the native peer's ---------
arch="$(dpkg --print-architecture)"
"$root/scripts/setup.sh" unixodbc-dev "libsqliteodbc:$arch" "odbc-postgresql:$arch" gcc libc6-dev python3

# --- build -------------------------------------------------------------------------
(cd "$root" && cmake --preset cross -B "$build" >/dev/null)
cmake --build "$build" -j "${QX_BUILD_JOBS:-$(nproc)}" --target qxrealbench QXTRC90 QXVM90 QXODB90 >/dev/null
work="$build/real-database"
out="$build/bench-output"
mkdir -p "$work" "$out"
cc -O2 -Wall -I "$root/bench/peer" -o "$work/odbc_calls" "$here/odbc_calls.c" -lodbc
# The main benchmark's peer makes the table of the reference session's order lines.
cc -O2 -Wall -o "$work/odbc_session" "$root/bench/peer/odbc_session.c" -lodbc

# --- ODBCSYSINI folders: the driver manager's trace off and on, for the 32-bit
# drivers under Wine and the native ones, each folder with the data source
# qxbench of one database ----------------------------------------------------------
# The driver manager's traces go to a folder of a short name: the 32-bit
# driver manager under Wine cuts a long trace file name (one of 64 bytes
# after its 62nd).
traces="$(mktemp -d /tmp/qxodbc.XXXXXX)"
ini_folder() {  # NAME DRIVER_NAME DRIVER_LIBRARY TRACE DATABASE
  mkdir -p "$work/$1"
  printf '[ODBC]\nTrace = %s\nTraceFile = %s\n\n[%s]\nDriver = %s\n' \
    "$4" "$traces/$1.log" "$2" "$3" >"$work/$1/odbcinst.ini"
  printf '[qxbench]\nDriver = %s\nDatabase = %s\n' "$2" "$5" >"$work/$1/odbc.ini"
}
library() {  # PACKAGE FILE
  dpkg -L "$1" | grep "/$2\$" | head -1
}
sqlite_wine=/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so
sqlite_native="$(library "libsqliteodbc:$arch" libsqlite3odbc.so)"
postgres_wine=/usr/lib/i386-linux-gnu/odbc/psqlodbcw.so
postgres_native="$(library "odbc-postgresql:$arch" psqlodbcw.so)"
for mode in off on; do
  trace=No
  [ "$mode" = on ] && trace=Yes
  ini_folder "wine-$mode" "QxTrace SQLite3" "$sqlite_wine" "$trace" "$work/orders.db"
  ini_folder "native-$mode" "QxTrace SQLite3" "$sqlite_native" "$trace" "$work/orders.db"
  ini_folder "wine-postgres-$mode" "QxTrace PostgreSQL" "$postgres_wine" "$trace" bench
  ini_folder "native-postgres-$mode" "QxTrace PostgreSQL" "$postgres_native" "$trace" bench
done

# --- the server: the bench tree's own cluster, with a database of the same table --------
export QX_BUILD_DIR="$build"
source "$root/scripts/wine-session.sh"
trap 'bash "$root/scripts/postgres-stop.sh" || true; wineserver -k >/dev/null 2>&1 || true; rm -rf "$traces"' EXIT
"$root/scripts/postgres-start.sh"
source "$root/scripts/postgres-env.sh"
"$qx_pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -c 'SET client_min_messages = warning' \
  -c 'DROP DATABASE IF EXISTS bench WITH (FORCE)' \
  -c 'CREATE DATABASE bench'

# measure KIND WINE_CONNECT NATIVE_DATABASE: the module under Wine and the peer
# natively against one database, into $out/real-database-KIND*.txt and the
# driver manager's traces $traces/KIND-wine-on.log and KIND-native-on.log.
measure() {
  local kind="$1" connect="$2" native="$3" prefix=""
  [ "$kind" = postgres ] && prefix="postgres-"
  echo "real database ($kind): running qxrealbench.exe ($rounds rounds)" >&2
  ODBCSYSINI="$work/wine-${prefix}off" wine "$build/bin/qxrealbench.exe" --connect "$connect" \
    --trace "$(winepath -w "$work/trace.log")" --rounds "$rounds" >"$out/real-database-$kind.txt"
  cat "$out/real-database-$kind.txt"

  echo "real database ($kind): running the peer ($peer_runs runs each of trace on and off)" >&2
  : >"$out/real-database-$kind-peer.txt"
  for ((run = 0; run < peer_runs; run++)); do
    for mode in off on; do
      # The first session of every run loads the libraries and is left out.
      ODBCSYSINI="$work/native-$prefix$mode" "$work/odbc_calls" "$native" 4 \
        "$traces/native-$prefix$mode.log" |
        tail -n +2 | sed "s/^/peer $mode run=$run /" >>"$out/real-database-$kind-peer.txt"
    done
  done

  # The same calls: one untraced session under Wine and one natively, both with
  # the driver manager's trace on.
  rm -f "$traces/wine-${prefix}on.log" "$traces/native-${prefix}on.log"
  ODBCSYSINI="$work/wine-${prefix}on" wine "$build/bin/qxrealbench.exe" --connect "$connect" --calls-only
  ODBCSYSINI="$work/native-${prefix}on" "$work/odbc_calls" "$native" 1 - >/dev/null
  cp "$traces/wine-${prefix}on.log" "$traces/$kind-wine-on.log"
  cp "$traces/native-${prefix}on.log" "$traces/$kind-native-on.log"
}

# --- SQLite: the main benchmark's peer makes the table in a file -----------------------
rm -f "$work"/*.db "$work"/*.log
ODBCSYSINI="$work/native-off" ODBCINI="$work/native-off/odbc.ini" "$work/odbc_session" setup
cp "$work/orders.db" "$work/native.db"
measure sqlite "DRIVER=QxTrace SQLite3;Database=$work/orders.db" "$work/native.db"

# --- PostgreSQL: the same peer makes the table in the server's database ------------------
ODBCSYSINI="$work/native-postgres-off" ODBCINI="$work/native-postgres-off/odbc.ini" \
  "$work/odbc_session" setup
measure postgres "DSN=qxbench" "DSN=qxbench"

python3 "$here/report.py" --bench "$out/real-database-sqlite.txt" \
  --peer "$out/real-database-sqlite-peer.txt" \
  --wine-calls "$traces/sqlite-wine-on.log" --native-calls "$traces/sqlite-native-on.log" \
  --postgres-bench "$out/real-database-postgres.txt" \
  --postgres-peer "$out/real-database-postgres-peer.txt" \
  --postgres-wine-calls "$traces/postgres-wine-on.log" \
  --postgres-native-calls "$traces/postgres-native-on.log" \
  --command "bench/real_database/run.sh --rounds $rounds --peer-runs $peer_runs" \
  --output "$root/docs/performance-real-database.md"
echo "real database: wrote docs/performance-real-database.md" >&2
