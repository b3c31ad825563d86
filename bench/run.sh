#!/usr/bin/env bash
# The benchmark, in one command from a fresh clone:
#
#   bench/run.sh [--rounds N] [--peer-runs N]
#
# Installs what is missing (the cross build's packages through
# scripts/setup.sh; the peer's unixODBC, SQLite ODBC driver and native
# compiler), builds the module, the stand-in host and the benchmark into
# build-bench/ (or $QX_BENCH_BUILD_DIR), runs the benchmark under Wine and
# the driver-manager peer natively, and writes docs/performance.md and
# docs/performance.svg from what they printed. Leaves no wineserver running.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BENCH_BUILD_DIR:-$root/build-bench}"
rounds=31
peer_runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --peer-runs) peer_runs="$2"; shift 2 ;;
    *) echo "usage: bench/run.sh [--rounds N] [--peer-runs N]" >&2; exit 2 ;;
  esac
done

# --- what is missing ---------------------------------------------------------
"$root/scripts/setup.sh" unixodbc-dev "libsqliteodbc:$(dpkg --print-architecture)" gcc libc6-dev python3

# --- build ---------------------------------------------------------------------
(cd "$root" && cmake --preset cross -B "$build" >/dev/null)
cmake --build "$build" -j "${QX_BUILD_JOBS:-$(nproc)}" --target qxbench QXBEN90 QXTRC90 QXVM90 >/dev/null
peer="$build/peer"
mkdir -p "$peer"
cc -O2 -Wall -o "$peer/odbc_session" "$root/bench/peer/odbc_session.c" -lodbc

out="$build/bench-output"
mkdir -p "$out"
rm -f "$out"/*.txt

# --- the module, under Wine ------------------------------------------------------
# The machine may be shared: its load goes into the report beside the figures.
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
export QX_BUILD_DIR="$build"
source "$root/scripts/wine-session.sh"
echo "bench: running qxbench.exe ($rounds rounds)" >&2
wine "$build/bin/qxbench.exe" --rounds "$rounds" --output "$(winepath -w "$out")" \
  >"$out/bench.txt" 2>"$out/wine-stderr.txt"
grep -v '^summary ' "$out/bench.txt"

# --- the peer: the driver-manager trace, natively ----------------------------------
# Two ODBCSYSINI folders of its own, the same but for the trace switch.
driver_library="$(dpkg -L "libsqliteodbc:$(dpkg --print-architecture)" | grep '/libsqlite3odbc\.so$' | head -1)"
for mode in on off; do
  ini="$peer/odbcsysini-$mode"
  mkdir -p "$ini"
  trace=No
  [ "$mode" = on ] && trace=Yes
  cat >"$ini/odbcinst.ini" <<INI
[ODBC]
Trace = $trace
TraceFile = $peer/peer-trace.log

[QxBenchSQLite3]
Description = SQLite 3 ODBC driver
Driver = $driver_library
INI
  cat >"$ini/odbc.ini" <<INI
[qxbench]
Driver = QxBenchSQLite3
Database = $peer/orders.db
INI
done
run_peer() {
  ODBCSYSINI="$peer/odbcsysini-$1" ODBCINI="$peer/odbcsysini-$1/odbc.ini" "$peer/odbc_session" "${@:2}"
}
rm -f "$peer/orders.db" "$peer/peer-trace.log"
run_peer off setup
echo "bench: running the peer ($peer_runs runs each of trace on and off, per shape)" >&2
# Trace on and off take turns, and so do the shapes of session (the work of
# the module's reference, statement-only and date-time sessions); the first
# session of every run loads the libraries and is left out. The
# long-statement session has no peer: the driver manager's trace does not
# write a long statement whole.
for ((run = 0; run < peer_runs; run++)); do
  for shape in reference statement-only datetimes; do
    for mode in on off; do
      run_peer "$mode" sessions 4 "$peer/peer-trace.log" "$shape" | tail -n +2 |
        sed "s/^/peer $shape $mode /" >>"$out/peer.txt"
    done
  done
done
rm -f "$peer/peer-trace.log"

"$root/bench/real_database/run.sh" --rounds "$rounds" --peer-runs "$peer_runs"  # a real database

# --- the machine and the report -------------------------------------------------------
{
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo "cores: $(nproc)"
  echo "memory: $(free -h | awk '/^Mem:/ {print $2}')"
  echo "system: $(uname -srm)"
  echo "distribution: $(. /etc/os-release && echo "$PRETTY_NAME")"
  echo "wine: $(wine --version)"
  echo "compiler: $(i686-w64-mingw32-g++-posix --version | head -1)"
  echo "peer: unixODBC $(dpkg-query -W -f='${Version}' unixodbc-dev), SQLite ODBC driver $(dpkg-query -W -f='${Version}' "libsqliteodbc:$(dpkg --print-architecture)"), $(cc --version | head -1)"
  echo "commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "load average before the run: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
  changed="$(git -C "$root" status --porcelain -- src 2>/dev/null | wc -l)"
  echo "module sources changed since the commit: $changed files"
} >"$out/machine.txt"
python3 "$root/bench/report.py" --bench "$out/bench.txt" --peer "$out/peer.txt" \
  --machine "$out/machine.txt" --trace "$out/reference-trace.log" \
  --command "bench/run.sh --rounds $rounds --peer-runs $peer_runs" --docs "$root/docs"
echo "bench: wrote docs/performance.md and docs/performance.svg" >&2
