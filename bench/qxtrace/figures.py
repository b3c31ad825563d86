#!/usr/bin/env python3
"""Writes the benchmark's figures: docs/qxtrace-performance.md and the
scaling chart, docs/qxtrace-scaling.svg, from what run.sh measured.

usage: figures.py DATA EXECUTIONS FETCH_EXECUTIONS ROUNDS SCALE_ROUNDS CORE CORES PAGE CHART
"""
import math
import os
import statistics
import sys

data, executions, fetch_executions, rounds, scale_rounds, core, cores, page, chart = sys.argv[1:10]
executions, fetch_executions = int(executions), int(fetch_executions)
rounds, scale_rounds, cores = int(rounds), int(scale_rounds), int(cores)

runs = {}
for line in open(os.path.join(data, "results.txt")):
    name, count, wall, user, sys_, peak = line.split()
    runs.setdefault((name, int(count)), []).append((float(wall), float(user) + float(sys_), int(peak)))
loads = [line.split() for line in open(os.path.join(data, "load.txt"))]
lines = {k: int(v) for k, v in (l.split() for l in open(os.path.join(data, "truth.txt")))}
fetch_truth = {k: int(v) for k, v in (l.split() for l in open(os.path.join(data, "truth-fetch.txt")))}

inputs = {"qxtrace": "workload.trace", "qxtrace-1core": "workload.trace", "memchr": "workload.trace",
          "memchr-1core": "workload.trace", "baseline": "workload.trace", "baseline-1core": "workload.trace",
          "qxtrace-fetch-1core": "workload-fetch.trace", "memchr-fetch-1core": "workload-fetch.trace",
          "baseline-fetch-1core": "workload-fetch.trace",
          "pt-query-digest": "workload-slow.log", "pgbadger": "workload-pg.log", "pgbadger-1core": "workload-pg.log"}
statements = {name: fetch_executions if "fetch" in name else executions for name in inputs}


def row(name, count):
    measured = runs[(name, count)]
    wall = statistics.median(w for w, _, _ in measured)
    size = os.path.getsize(os.path.join(data, inputs[name]))
    return dict(wall=wall, cpu=statistics.median(c for _, c, _ in measured), peak=max(p for _, _, p in measured),
                size=size, mbs=size / 1e6 / wall, sps=statements[name] / wall,
                low=min(size / 1e6 / w for w, _, _ in measured), high=max(size / 1e6 / w for w, _, _ in measured))


def mbs(value):
    return f"{value:,.0f}" if value >= 100 else f"{value:.1f}"


q1, pt, pg1 = row("qxtrace-1core", 1), row("pt-query-digest", 1), row("pgbadger-1core", 1)
m1, qf, mf = row("memchr-1core", 1), row("qxtrace-fetch-1core", 1), row("memchr-fetch-1core", 1)
base = ("baseline-1core", 1) in runs
b1 = row("baseline-1core", 1) if base else None
bf = row("baseline-fetch-1core", 1) if base else None
counts = sorted(count for name, count in runs if name == "qxtrace")
qx = {n: row("qxtrace", n) for n in counts}
pg = {n: row("pgbadger", n) for n in counts}
mc = row("memchr", 1)
top = counts[-1]
bn = row("baseline", top) if ("baseline", top) in runs else None
load1 = [float(l[1]) for l in loads]
trace_lines = int(open(os.path.join(data, "memchr.out")).read().split()[0])
fetch_lines = int(open(os.path.join(data, "memchr-fetch-1core.out")).read().split()[0])


def met(ok):
    return "met." if ok else "not met in this run; see below."


out = [
    "# qxtrace: performance",
    "",
    "Made by `bench/qxtrace/run.sh` (not part of the tests), from two workloads of "
    "`bench/qxtrace/generate_workload.cpp`:",
    "",
    f"- **The benchmark's trace**: {executions:,} statement executions, written three ways: as the module traces it "
    "(every fetched row included), as a MySQL slow query log and as a PostgreSQL log (`%t [%p]: `, stderr). "
    "Several hundred statement shapes over ten tables, literals that vary, IN lists of 1 to 20 values, "
    "statements of several lines with comments, log-normal durations, selects that fetch 1 to 200 rows, "
    "changes followed by a commit, 48 connections taking turns.",
    f"- **A fetch-heavy trace of short lines** (`--fetch-heavy`): {fetch_executions:,} selects of one column that "
    f"fetch 41 rows each, 45 requests a statement, {fetch_truth['trace_bytes'] / fetch_lines:.1f} bytes a line: "
    "a trace that pages through a table.",
    "",
    "Before measuring, the run checks that qxtrace's report of each trace gives back the generator's own "
    "count of requests and total driver time, exactly, and that `qxtrace -j N` writes the same bytes as "
    f"`-j 1` for every N below on both (text and JSON; on the first also the page and the {lines['requests']:,} "
    f"JSON lines at {cores} threads).",
    "",
    "The floor is `bench/qxtrace/memchr_pass.cpp`: the file read as qxtrace reads it (256 KiB at a time) and "
    "memchr for each line's end, nothing else; it counts the lines `wc -l` counts.",
    "",
    "Every file is read from the page cache. The figures are the medians of the wall-clock times; the peak "
    "resident memory is the largest of the runs, of the whole process tree (pgbadger -j N forks N processes).",
    "",
    f"This machine has {cores} cores, shared with other work: its load average (1 minute) was "
    f"{min(load1):.1f} to {max(load1):.1f} during the run (`/proc/loadavg` before each round).",
    "",
    "## On one core",
    "",
    f"Each ran {rounds} times on core {core} (`taskset`), in turns"
    + (", beside an earlier build of qxtrace (`QX_BENCH_BASELINE`)." if base else "."),
    "",
    "| Tool | Input | Size (MB) | Wall (s) | CPU (s) | MB/s | Statements/s | Peak resident (MiB) |",
    "|---|---|---:|---:|---:|---:|---:|---:|",
]
one_core = [(q1, "qxtrace -j 1 (text report)", "qxtrace-1core"), (m1, "memchr pass", "memchr-1core")]
if base:
    one_core.append((b1, "earlier qxtrace -j 1", "baseline-1core"))
one_core += [(qf, "qxtrace -j 1 (text report)", "qxtrace-fetch-1core"), (mf, "memchr pass", "memchr-fetch-1core")]
if base:
    one_core.append((bf, "earlier qxtrace -j 1", "baseline-fetch-1core"))
one_core += [(pt, "pt-query-digest", "pt-query-digest"), (pg1, "pgbadger -j 1", "pgbadger-1core")]
for r, label, name in one_core:
    out.append(f"| {label} | {inputs[name]} | {r['size']/1e6:,.0f} | {r['wall']:.2f} | {r['cpu']:.2f} | "
               f"{mbs(r['mbs'])} | {r['sps']:,.0f} | {r['peak']/1024:,.1f} |")
out += [
    "",
    "Ratios in the same run:",
    "",
    f"- qxtrace's throughput on the benchmark's trace: **{q1['mbs']:,.0f} MB/s** (goal: at least 1,900 MB/s): "
    + met(q1["mbs"] >= 1900)
    + f" Over the rounds it ran at {q1['low']:,.0f} to {q1['high']:,.0f} MB/s, and at "
    + f"{q1['size'] / 1e6 / q1['cpu']:,.0f} MB/s of its own CPU time.",
    f"- against the memchr pass over the same file: **{q1['mbs'] / m1['mbs']:.2f}** of its speed "
    f"({m1['mbs']:,.0f} MB/s) (goal: at least 0.25): " + met(q1["mbs"] >= 0.25 * m1["mbs"])
    + f" On the fetch-heavy trace: {qf['mbs'] / mf['mbs']:.2f} ({mf['mbs']:,.0f} MB/s).",
]
if base:
    out += [
        f"- against the earlier build: **{qf['mbs'] / bf['mbs']:.2f}** times its speed on the fetch-heavy trace "
        f"({qf['mbs']:,.0f} against {bf['mbs']:,.0f} MB/s; goal: at least 2): " + met(qf["mbs"] >= 2 * bf["mbs"])
        + f" On the benchmark's trace: {q1['mbs'] / b1['mbs']:.2f} times ({b1['mbs']:,.0f} MB/s). "
        + f"Peak memory {q1['peak']/1024:.1f} MiB against {b1['peak']/1024:.1f} MiB.",
    ]
out += [
    f"- statements per second, qxtrace / pt-query-digest: **{q1['sps']/pt['sps']:.1f}** (goal: at least 10)",
    f"- statements per second, qxtrace / pgbadger -j 1: **{q1['sps']/pg1['sps']:.1f}** (goal: at least 15)",
    f"- bytes per statement, trace / slow query log: {q1['size']/pt['size']:.1f}; trace / PostgreSQL log: {q1['size']/pg1['size']:.1f}",
    "",
    "## On every core",
    "",
    f"`qxtrace -j N` and `pgbadger -j N` ran {scale_rounds} times at each N, in turns, on cores 0 to N-1 "
    "(`taskset`); the memchr pass over the trace, once a round on core 0, is what reading it line by line "
    "costs on one core.",
    "",
    "| Cores | qxtrace (s) | qxtrace MB/s | qxtrace statements/s | qxtrace peak (MiB) | pgbadger (s) | "
    "pgbadger statements/s | pgbadger peak (MiB) | qxtrace / pgbadger |",
    "|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
]
for n in counts:
    out.append(f"| {n} | {qx[n]['wall']:.3f} | {mbs(qx[n]['mbs'])} | {qx[n]['sps']:,.0f} | {qx[n]['peak']/1024:,.1f} | "
               f"{pg[n]['wall']:.2f} | {pg[n]['sps']:,.0f} | {pg[n]['peak']/1024:,.1f} | {qx[n]['sps']/pg[n]['sps']:,.0f} |")
out += [
    "",
    f"The memchr pass on one core: {mc['wall']:.3f} s, {mbs(mc['mbs'])} MB/s, "
    f"{trace_lines / mc['wall']:,.0f} lines/s ({trace_lines:,} lines).",
    "",
    "![Statements per second of qxtrace -j N and pgbadger -j N at each number of cores](qxtrace-scaling.svg)",
    "",
    "Against the goals, at all cores:",
    "",
    f"- qxtrace's throughput: **{qx[top]['mbs']:,.0f} MB/s** at {top} cores (goal: at least 8,000 MB/s): "
    + met(qx[top]["mbs"] >= 8000)
    + f" Over the rounds, {qx[top]['low']:,.0f} to {qx[top]['high']:,.0f} MB/s; "
    + f"**{qx[top]['mbs'] / mc['mbs']:.2f}** times the memchr pass's speed on one core.",
    f"- statements per second, qxtrace / pgbadger -j {top}: **{qx[top]['sps']/pg[top]['sps']:.0f}** (goal: at least 25): "
    + met(qx[top]["sps"] >= 25 * pg[top]["sps"])
    + f" pgbadger did best at -j {max(counts, key=lambda n: pg[n]['sps'])} "
    + f"({max(pg[n]['sps'] for n in counts):,.0f} statements/s); qxtrace is "
    + f"{qx[top]['sps'] / max(pg[n]['sps'] for n in counts):.0f} times that.",
    f"- peak memory: {qx[top]['peak']/1024:.1f} MiB at {top} threads, {qx[1]['peak']/1024:.1f} MiB at one, "
    + f"for a trace of {qx[top]['size']/1e6:,.0f} MB: it grows with the threads (a piece's model and buffers each), "
    + f"never with the file"
    + (f"; the earlier build needed {bn['peak']/1024:.1f} MiB at {top} threads ({bn['mbs']:,.0f} MB/s)" if bn else "")
    + f"; pgbadger -j {top} needed {pg[top]['peak']/1024:,.0f} MiB.",
    "",
    "Command: `bash bench/qxtrace/run.sh` (environment: `QX_BENCH_EXECUTIONS`, `QX_BENCH_FETCH_EXECUTIONS`, "
    "`QX_BENCH_ROUNDS`, `QX_BENCH_CORE`, `QX_BENCH_SCALE_ROUNDS`, `QX_BENCH_BASELINE`). The generated files "
    "stay under `build/bench-qxtrace/` and are never committed.",
    "",
]
with open(page, "w") as target:
    target.write("\n".join(out))

# The chart: statements per second on a log scale, both tools, at each
# number of cores, with the goal of 25 times pgbadger.
width, height, left, right, topm, bottom = 720, 430, 90, 170, 50, 60
plot_w, plot_h = width - left - right, height - topm - bottom
low = 10 ** math.floor(math.log10(min(pg[n]["sps"] for n in counts) / 1.5))
high = 10 ** math.ceil(math.log10(max(qx[n]["sps"] for n in counts) * 1.5))


def x_of(n):
    return left + plot_w * (math.log2(n) / math.log2(max(counts)) if max(counts) > 1 else 0)


def y_of(value):
    return topm + plot_h * (1 - (math.log10(value) - math.log10(low)) / (math.log10(high) - math.log10(low)))


svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}" '
       'font-family="sans-serif" font-size="12">',
       f'<rect width="{width}" height="{height}" fill="white"/>',
       f'<text x="{left}" y="24" font-size="15" font-weight="bold">Statements per second at N cores '
       f'({executions:,} executions, {cores}-core machine)</text>']
decade = low
while decade <= high:
    y = y_of(decade)
    svg.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + plot_w}" y2="{y:.1f}" stroke="#ddd"/>')
    svg.append(f'<text x="{left - 8}" y="{y + 4:.1f}" text-anchor="end">{decade:,}</text>')
    decade *= 10
for n in counts:
    x = x_of(n)
    svg.append(f'<line x1="{x:.1f}" y1="{topm}" x2="{x:.1f}" y2="{topm + plot_h}" stroke="#eee"/>')
    svg.append(f'<text x="{x:.1f}" y="{topm + plot_h + 18}" text-anchor="middle">{n}</text>')
svg.append(f'<text x="{left + plot_w / 2}" y="{height - 16}" text-anchor="middle">cores (-j N), log scale</text>')
svg.append(f'<rect x="{left}" y="{topm}" width="{plot_w}" height="{plot_h}" fill="none" stroke="#888"/>')


def series(points, colour, label, dashed=False):
    path = " ".join(f"{x_of(n):.1f},{y_of(v):.1f}" for n, v in points)
    dash = ' stroke-dasharray="6,4"' if dashed else ""
    svg.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"{dash}>'
               f'<title>{label}</title></polyline>')
    if not dashed:
        for n, v in points:
            svg.append(f'<circle cx="{x_of(n):.1f}" cy="{y_of(v):.1f}" r="4" fill="{colour}">'
                       f'<title>{label}, {n} cores: {v:,.0f} statements/s</title></circle>')
    last_n, last_v = points[-1]
    svg.append(f'<text x="{x_of(last_n) + 10:.1f}" y="{y_of(last_v) + 4:.1f}" fill="{colour}">{label}</text>')


series([(n, qx[n]["sps"]) for n in counts], "#1f5fb4", "qxtrace -j N")
series([(n, 25 * pg[n]["sps"]) for n in counts], "#888", "25 × pgbadger", dashed=True)
series([(n, pg[n]["sps"]) for n in counts], "#c0392b", "pgbadger -j N")
for n in counts:
    svg.append(f'<text x="{x_of(n):.1f}" y="{y_of(qx[n]["sps"]) - 10:.1f}" text-anchor="middle" fill="#1f5fb4">'
               f'{qx[n]["mbs"]:,.0f} MB/s</text>')
svg.append("</svg>")
with open(chart, "w") as target:
    target.write("\n".join(svg) + "\n")
print("\n".join(out))
