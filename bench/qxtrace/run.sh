#!/usr/bin/env bash
# The benchmark of qxtrace: one workload written three ways (the module's
# trace, a MySQL slow query log, a PostgreSQL log) and a fetch-heavy trace
# of short lines, and in one run:
# - that qxtrace -j N reports the same bytes as -j 1 on both traces (text,
#   JSON, and on the first the JSON lines and the page);
# - on one core, qxtrace -j 1 on each trace beside the floor of reading it
#   line by line (memchr_pass.cpp, the same reads and a memchr a line), and
#   pt-query-digest and pgbadger -j 1 on their own formats, in turns;
# - at 1, 2, 4, 8 and all cores, qxtrace -j N against pgbadger -j N, with
#   the memchr pass on one core as the reference, in turns.
# Writes docs/qxtrace-performance.md and docs/qxtrace-scaling.svg.
#
# Not part of the tests. Environment: QX_BENCH_EXECUTIONS (500000),
# QX_BENCH_FETCH_EXECUTIONS (300000), QX_BENCH_ROUNDS (5), QX_BENCH_CORE
# (the core of the one-core runs, 3), QX_BENCH_SCALE_ROUNDS (3),
# QX_BENCH_BASELINE (another qxtrace, an earlier build, to run beside it on
# one core; none by default), QX_BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
data="$build/bench-qxtrace"
executions="${QX_BENCH_EXECUTIONS:-500000}"
fetchExecutions="${QX_BENCH_FETCH_EXECUTIONS:-300000}"
baseline="${QX_BENCH_BASELINE:-}"
rounds="${QX_BENCH_ROUNDS:-5}"
core="${QX_BENCH_CORE:-3}"
scaleRounds="${QX_BENCH_SCALE_ROUNDS:-3}"
mkdir -p "$data"

for tool in pt-query-digest pgbadger taskset g++ cmake python3 wc; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (percona-toolkit, pgbadger, util-linux, g++, cmake, python3)" >&2; exit 2; }
done

echo "building qxtrace and the workload generator" >&2
(cd "$root/tools/qxtrace" && cmake --preset native -B "$build/native" >/dev/null)
cmake --build "$build/native" -j 8 --target qxtrace >/dev/null
qxtrace="$build/native/bin/qxtrace"
g++ -O2 -std=c++17 -o "$data/generate_workload" "$root/bench/qxtrace/generate_workload.cpp"
g++ -O2 -std=c++17 -o "$data/memchr_pass" "$root/bench/qxtrace/memchr_pass.cpp"

# The workload is made again only when its size or its generator changed.
stamp="$executions $(sha1sum "$root/bench/qxtrace/generate_workload.cpp" | cut -c1-40)"
if [ ! -f "$data/workload.stamp" ] || [ "$(cat "$data/workload.stamp")" != "$stamp" ]; then
  echo "writing the workload of $executions statement executions to $data" >&2
  "$data/generate_workload" "$executions" "$data" > "$data/truth.txt"
  echo "$stamp" > "$data/workload.stamp"
fi
stamp="$fetchExecutions $(sha1sum "$root/bench/qxtrace/generate_workload.cpp" | cut -c1-40)"
if [ ! -f "$data/workload-fetch.stamp" ] || [ "$(cat "$data/workload-fetch.stamp")" != "$stamp" ]; then
  echo "writing the fetch-heavy trace of $fetchExecutions statement executions to $data" >&2
  "$data/generate_workload" --fetch-heavy "$fetchExecutions" "$data" > "$data/truth-fetch.txt"
  echo "$stamp" > "$data/workload-fetch.stamp"
fi
truth() { awk -v key="$2" '$1 == key { print $2 }' "$data/$1"; }

cores="$(nproc)"
counts="1 2 4 8"
[ "$cores" -gt 8 ] && counts="$counts $cores"

# qxtrace must give back what the generator wrote, with the same bytes on
# any number of threads.
check_truth() {  # report, truth file
  python3 - "$1" "$(truth "$2" requests)" "$(truth "$2" total_micros)" <<'PY'
import json, sys
summary = json.load(open(sys.argv[1]))["summary"]
requests, micros = int(sys.argv[2]), int(sys.argv[3])
assert summary["requests"] == requests, (summary["requests"], requests)
assert round(summary["total_ms"] * 1000) == micros, (summary["total_ms"], micros)
assert summary["unparsed_lines"] == 0 and summary["unattributed_timings"] == 0
PY
}
for trace in workload workload-fetch; do
  "$qxtrace" -j 1 --json "$data/$trace.trace" > "$data/$trace-report-1.json"
  check_truth "$data/$trace-report-1.json" "$( [ "$trace" = workload ] && echo truth.txt || echo truth-fetch.txt)"
  "$qxtrace" -j 1 "$data/$trace.trace" > "$data/$trace-report-1.txt"
  for n in $counts; do
    [ "$n" -eq 1 ] && continue
    "$qxtrace" -j "$n" "$data/$trace.trace" | cmp - "$data/$trace-report-1.txt"
    "$qxtrace" -j "$n" --json "$data/$trace.trace" | cmp - "$data/$trace-report-1.json"
  done
done
"$qxtrace" -j 1 -q --jsonl "$data/requests-1.jsonl" --html "$data/page-1.html" "$data/workload.trace" > /dev/null
"$qxtrace" -j "$cores" -q --jsonl "$data/requests-n.jsonl" --html "$data/page-n.html" "$data/workload.trace" > /dev/null
cmp "$data/requests-1.jsonl" "$data/requests-n.jsonl"
cmp "$data/page-1.html" "$data/page-n.html"
echo "qxtrace -j $counts: the same reports as -j 1 on both traces, and the same page and JSON lines ($(wc -l < "$data/requests-1.jsonl") lines)" >&2
rm -f "$data/requests-1.jsonl" "$data/requests-n.jsonl" "$data/page-1.html" "$data/page-n.html"
# The floor counts the lines wc -l counts.
for trace in workload workload-fetch; do
  [ "$("$data/memchr_pass" "$data/$trace.trace")" = "$(wc -l < "$data/$trace.trace")" ]
done

# Each file from the page cache.
warm() { cat "$data/workload.trace" "$data/workload-fetch.trace" "$data/workload-slow.log" "$data/workload-pg.log" > /dev/null; }
warm

measure() {  # name, cores, the core list, then the command; appends "name cores wall user sys peak_kib"
  local name="$1" count="$2" list="$3"
  shift 3
  python3 "$root/bench/qxtrace/measure.py" "$name" "$count" "$data/$name.out" "$data/$name.err" -- \
    taskset -c "$list" "$@" | tee -a "$data/results.txt" | sed 's/^/  /' >&2
}
pgbadger_on() {  # name, processes, core list
  measure "$1" "$2" "$3" pgbadger -j "$2" -q -f stderr -p '%t [%p]: ' -x text -o "$data/pgbadger.txt" \
    "$data/workload-pg.log"
}
: > "$data/results.txt"
: > "$data/load.txt"
load() { echo "$1 $(cut -d' ' -f1-3 /proc/loadavg)" >> "$data/load.txt"; }

for round in $(seq 1 "$rounds"); do
  echo "one core, round $round of $rounds (name cores wall user sys peak KiB)" >&2
  load "one-core-$round"
  measure qxtrace-1core 1 "$core" "$qxtrace" -j 1 "$data/workload.trace"
  measure memchr-1core 1 "$core" "$data/memchr_pass" "$data/workload.trace"
  measure qxtrace-fetch-1core 1 "$core" "$qxtrace" -j 1 "$data/workload-fetch.trace"
  measure memchr-fetch-1core 1 "$core" "$data/memchr_pass" "$data/workload-fetch.trace"
  if [ -n "$baseline" ]; then
    measure baseline-1core 1 "$core" "$baseline" -j 1 "$data/workload.trace"
    measure baseline-fetch-1core 1 "$core" "$baseline" -j 1 "$data/workload-fetch.trace"
  fi
  measure pt-query-digest 1 "$core" pt-query-digest --type slowlog --no-version-check "$data/workload-slow.log"
  pgbadger_on pgbadger-1core 1 "$core"
done
for round in $(seq 1 "$scaleRounds"); do
  echo "cores $counts, round $round of $scaleRounds" >&2
  warm
  load "scaling-$round"
  measure memchr 1 0 "$data/memchr_pass" "$data/workload.trace"
  for n in $counts; do
    measure qxtrace "$n" "0-$((n - 1))" "$qxtrace" -j "$n" "$data/workload.trace"
    pgbadger_on pgbadger "$n" "0-$((n - 1))"
  done
  [ -n "$baseline" ] && measure baseline "$cores" "0-$((cores - 1))" "$baseline" -j "$cores" "$data/workload.trace"
done
load "end"

python3 "$root/bench/qxtrace/figures.py" "$data" "$executions" "$fetchExecutions" "$rounds" "$scaleRounds" "$core" "$cores" \
  "$root/docs/qxtrace-performance.md" "$root/docs/qxtrace-scaling.svg"
# What the profiles showed, kept by hand below the figures.
if [ -f "$root/bench/qxtrace/profile-notes.md" ]; then
  { echo; cat "$root/bench/qxtrace/profile-notes.md"; } >> "$root/docs/qxtrace-performance.md"
fi
