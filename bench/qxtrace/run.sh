#!/usr/bin/env bash
# The benchmark of qxtrace: one workload written three ways (the module's
# trace, a MySQL slow query log, a PostgreSQL log), and in one run, on one
# core, qxtrace on the trace against pt-query-digest and pgbadger -j 1 on
# their own formats, in turns. Writes docs/qxtrace-performance.md.
#
# Not part of the tests. Environment: QX_BENCH_EXECUTIONS (500000),
# QX_BENCH_ROUNDS (5), QX_BENCH_CORE (the core to run on, 3), QX_BUILD_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
data="$build/bench-qxtrace"
executions="${QX_BENCH_EXECUTIONS:-500000}"
rounds="${QX_BENCH_ROUNDS:-5}"
core="${QX_BENCH_CORE:-3}"
mkdir -p "$data"

for tool in pt-query-digest pgbadger /usr/bin/time taskset g++ cmake; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (percona-toolkit, pgbadger, time, util-linux, g++, cmake)" >&2; exit 2; }
done

echo "building qxtrace and the workload generator" >&2
if [ ! -f "$build/native/CMakeCache.txt" ]; then
  cmake -S "$root/tools/qxtrace" -B "$build/native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build/native" -j 8 --target qxtrace >/dev/null
qxtrace="$build/native/bin/qxtrace"
g++ -O2 -std=c++17 -o "$data/generate_workload" "$root/bench/qxtrace/generate_workload.cpp"

# The workload is made again only when its size or its generator changed.
stamp="$executions $(sha1sum "$root/bench/qxtrace/generate_workload.cpp" | cut -c1-40)"
if [ ! -f "$data/workload.stamp" ] || [ "$(cat "$data/workload.stamp")" != "$stamp" ]; then
  echo "writing the workload of $executions statement executions to $data" >&2
  "$data/generate_workload" "$executions" "$data" > "$data/truth.txt"
  echo "$stamp" > "$data/workload.stamp"
fi
truth() { awk -v key="$1" '$1 == key { print $2 }' "$data/truth.txt"; }

# qxtrace must give back what the generator wrote.
"$qxtrace" --json "$data/workload.trace" > "$data/qxtrace.json"
python3 - "$data/qxtrace.json" "$(truth requests)" "$(truth total_micros)" <<'PY'
import json, sys
summary = json.load(open(sys.argv[1]))["summary"]
requests, micros = int(sys.argv[2]), int(sys.argv[3])
assert summary["requests"] == requests, (summary["requests"], requests)
assert round(summary["total_ms"] * 1000) == micros, (summary["total_ms"], micros)
assert summary["unparsed_lines"] == 0 and summary["unattributed_timings"] == 0
PY

# Each file from the page cache.
cat "$data/workload.trace" "$data/workload-slow.log" "$data/workload-pg.log" > /dev/null

measure() {  # name, then the command; appends "name wall user sys peak_kib" to the results
  local name="$1"
  shift
  /usr/bin/time -f "$name %e %U %S %M" -o "$data/time.out" taskset -c "$core" "$@" > "$data/$name.out" 2> "$data/$name.err"
  cat "$data/time.out" >> "$data/results.txt"
  echo "  $(cat "$data/time.out")" >&2
}
: > "$data/results.txt"
for round in $(seq 1 "$rounds"); do
  echo "round $round of $rounds (name wall user sys peak KiB)" >&2
  measure qxtrace "$qxtrace" "$data/workload.trace"
  measure pt-query-digest pt-query-digest --type slowlog --no-version-check "$data/workload-slow.log"
  measure pgbadger pgbadger -j 1 -q -f stderr -p '%t [%p]: ' -x text -o "$data/pgbadger.txt" "$data/workload-pg.log"
done

python3 - "$data" "$executions" "$rounds" "$core" "$root/docs/qxtrace-performance.md" <<'PY'
import os, statistics, sys
data, executions, rounds, core, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
runs = {}
for line in open(os.path.join(data, "results.txt")):
    name, wall, user, sys_, peak = line.split()
    runs.setdefault(name, []).append((float(wall), float(user) + float(sys_), int(peak)))
sizes = {"qxtrace": "workload.trace", "pt-query-digest": "workload-slow.log", "pgbadger": "workload-pg.log"}
rows = {}
for name, measured in runs.items():
    wall = statistics.median(w for w, _, _ in measured)
    cpu = statistics.median(c for _, c, _ in measured)
    peak = max(p for _, _, p in measured)
    size = os.path.getsize(os.path.join(data, sizes[name]))
    rows[name] = dict(wall=wall, cpu=cpu, peak=peak, size=size, mbs=size / 1e6 / wall, sps=executions / wall)
q, pt, pg = rows["qxtrace"], rows["pt-query-digest"], rows["pgbadger"]
goal_mbs = q["mbs"] >= 500
lines = [
    "# qxtrace: performance",
    "",
    "Made by `bench/qxtrace/run.sh` (not part of the tests). One workload of "
    f"{executions:,} statement executions, written three ways by `bench/qxtrace/generate_workload.cpp`: "
    "as the module traces it (every fetched row included), as a MySQL slow query log and as a PostgreSQL "
    "log (`%t [%p]: `, stderr). Several hundred statement shapes over ten tables, literals that vary, IN "
    "lists of 1 to 20 values, statements of several lines with comments, log-normal durations, selects "
    "that fetch 1 to 200 rows, changes followed by a commit, 48 connections taking turns.",
    "",
    f"Each tool ran {rounds} times on core {core} (`taskset`), in turns, every file from the page cache; "
    "the figures are the medians of the wall-clock times, and the peak resident memory is the largest "
    "of the runs (`/usr/bin/time`). qxtrace's report of the trace gives back the generator's own count of "
    "requests and total driver time, exactly.",
    "",
    "| Tool | Input | Size (MB) | Wall (s) | CPU (s) | MB/s | Statements/s | Peak resident (MiB) |",
    "|---|---|---:|---:|---:|---:|---:|---:|",
]
for name, label in [("qxtrace", "qxtrace (text report)"), ("pt-query-digest", "pt-query-digest"), ("pgbadger", "pgbadger -j 1")]:
    r = rows[name]
    mbs = f"{r['mbs']:,.0f}" if r["mbs"] >= 100 else f"{r['mbs']:.1f}"
    lines.append(f"| {label} | {sizes[name]} | {r['size']/1e6:,.0f} | {r['wall']:.2f} | {r['cpu']:.2f} | "
                 f"{mbs} | {r['sps']:,.0f} | {r['peak']/1024:,.1f} |")
lines += [
    "",
    "Ratios in the same run:",
    "",
    f"- statements per second, qxtrace / pt-query-digest: **{q['sps']/pt['sps']:.1f}** (goal: at least 10)",
    f"- statements per second, qxtrace / pgbadger -j 1: **{q['sps']/pg['sps']:.1f}** (goal: at least 15)",
    f"- bytes per statement, trace / slow query log: {q['size']/pt['size']:.1f}; trace / PostgreSQL log: {q['size']/pg['size']:.1f}",
    f"- qxtrace's throughput: **{q['mbs']:,.0f} MB/s** on one core (goal: at least 500 MB/s): "
    + ("met." if goal_mbs else "not met in this run; see below.")
    + f" Over the rounds it ran at {min(q['size'] / 1e6 / w for w, _, _ in runs['qxtrace']):,.0f} to "
    + f"{max(q['size'] / 1e6 / w for w, _, _ in runs['qxtrace']):,.0f} MB/s, and at "
    + f"{q['size'] / 1e6 / q['cpu']:,.0f} MB/s of its own CPU time: this machine's cores are shared with other work.",
    "",
    "Command: `bash bench/qxtrace/run.sh` (environment: `QX_BENCH_EXECUTIONS`, `QX_BENCH_ROUNDS`, `QX_BENCH_CORE`).",
    "The generated files stay under `build/bench-qxtrace/` and are never committed.",
    "",
]
with open(target, "w") as out:
    out.write("\n".join(lines))
print("\n".join(lines))
PY
# What the profile showed, kept by hand below the figures.
if [ -f "$root/bench/qxtrace/profile-notes.md" ]; then
  { echo; cat "$root/bench/qxtrace/profile-notes.md"; } >> "$root/docs/qxtrace-performance.md"
fi
