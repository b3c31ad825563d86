#!/usr/bin/env bash
# The real-database benchmark, in one command from a fresh clone:
#
#   bench/real_database/run.sh [--rounds N] [--peer-runs N]
#
# Under Wine, qxrealbench.exe plays sessions of the reference session's
# shape through the ODBC driver to a SQLite file, untraced and traced in
# turns; natively, the peer makes the same ODBC calls through unixODBC with
# its trace off and on, in turns. Checks that both make the same ODBC calls,
# and writes docs/performance-real-database.md. Builds into build-bench/ (or
# $QX_BENCH_BUILD_DIR). Leaves no wineserver running.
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
"$root/scripts/setup.sh" unixodbc-dev "libsqliteodbc:$(dpkg --print-architecture)" gcc libc6-dev python3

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
# driver under Wine and the native one ------------------------------------------------
# The driver manager's traces go to a folder of a short name: the 32-bit
# driver manager under Wine cuts a long trace file name (one of 64 bytes
# after its 62nd).
traces="$(mktemp -d /tmp/qxodbc.XXXXXX)"
ini_folder() {  # NAME DRIVER_LIBRARY TRACE
  mkdir -p "$work/$1"
  printf '[ODBC]\nTrace = %s\nTraceFile = %s\n\n[QxTrace SQLite3]\nDriver = %s\n' \
    "$3" "$traces/$1.log" "$2" >"$work/$1/odbcinst.ini"
  printf '[qxbench]\nDriver = QxTrace SQLite3\nDatabase = %s\n' "$work/orders.db" >"$work/$1/odbc.ini"
}
wine_driver=/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so
native_driver="$(dpkg -L "libsqliteodbc:$(dpkg --print-architecture)" | grep '/libsqlite3odbc\.so$' | head -1)"
ini_folder wine-off "$wine_driver" No
ini_folder wine-on "$wine_driver" Yes
ini_folder native-off "$native_driver" No
ini_folder native-on "$native_driver" Yes

# --- the module, under Wine ------------------------------------------------------------
export QX_BUILD_DIR="$build"
source "$root/scripts/wine-session.sh"
rm -f "$work"/*.db "$work"/*.log
ODBCSYSINI="$work/native-off" ODBCINI="$work/native-off/odbc.ini" "$work/odbc_session" setup
echo "real database: running qxrealbench.exe ($rounds rounds)" >&2
ODBCSYSINI="$work/wine-off" wine "$build/bin/qxrealbench.exe" --database "$work/orders.db" \
  --trace "$(winepath -w "$work/trace.log")" --rounds "$rounds" >"$out/real-database.txt"
cat "$out/real-database.txt"

# --- the peer: the same ODBC calls natively, the driver manager's trace off and on ------
cp "$work/orders.db" "$work/native.db"
echo "real database: running the peer ($peer_runs runs each of trace on and off)" >&2
: >"$out/real-database-peer.txt"
for ((run = 0; run < peer_runs; run++)); do
  for mode in off on; do
    # The first session of every run loads the libraries and is left out.
    ODBCSYSINI="$work/native-$mode" "$work/odbc_calls" "$work/native.db" 4 "$traces/native-$mode.log" |
      tail -n +2 | sed "s/^/peer $mode run=$run /" >>"$out/real-database-peer.txt"
  done
done

# --- the same calls: one untraced session under Wine and one natively, both with the
# driver manager's trace on --------------------------------------------------------------
rm -f "$traces/wine-on.log" "$traces/native-on.log"
ODBCSYSINI="$work/wine-on" wine "$build/bin/qxrealbench.exe" --database "$work/orders.db" --calls-only
ODBCSYSINI="$work/native-on" "$work/odbc_calls" "$work/native.db" 1 - >/dev/null

python3 "$here/report.py" --bench "$out/real-database.txt" --peer "$out/real-database-peer.txt" \
  --wine-calls "$traces/wine-on.log" --native-calls "$traces/native-on.log" \
  --command "bench/real_database/run.sh --rounds $rounds --peer-runs $peer_runs" \
  --output "$root/docs/performance-real-database.md"
rm -rf "$traces"
echo "real database: wrote docs/performance-real-database.md" >&2
