#!/usr/bin/env python3
"""Writes docs/performance-real-database.md from what bench/real_database/run.sh
ran, against SQLite and against PostgreSQL: qxrealbench.exe under Wine
(untraced against traced), the native peer (the unixODBC trace off against
on) and the two driver-manager traces that show both make the same ODBC
calls."""

import argparse
import re
import statistics
import subprocess
from collections import Counter
from pathlib import Path


def fields(line):
    return {key: value for key, value in re.findall(r"(\w+)=(\S+)", line)}


def load_bench(path):
    rounds, summary, profile, buffered = [], {}, {}, {}
    for line in Path(path).read_text().splitlines():
        if line.startswith("round "):
            f = fields(line)
            rounds.append((float(f["untraced_us"]), float(f["traced_us"]), float(f["unmade_us"]),
                           float(f["buffered_us"])))
        elif line.startswith("summary "):
            summary = fields(line)
        elif line.startswith("profile "):
            profile = fields(line)
        elif line.startswith("buffered "):
            buffered = fields(line)
    return rounds, summary, profile, buffered


def load_peer(path):
    runs = {}
    for line in Path(path).read_text().splitlines():
        f = fields(line)
        mode = line.split()[1]
        runs.setdefault(int(f["run"]), {}).setdefault(mode, []).append(
            (float(f["us"]), int(f["trace_bytes"])))
    return runs


def odbc_calls(trace):
    """The ODBC functions a driver-manager trace shows entered, with counts."""
    calls, header = Counter(), None
    for line in Path(trace).read_text(errors="replace").splitlines():
        match = re.match(r"\[ODBC\]\[\d+\]\[[\d.]+\]\[(\w+)\.c\]", line)
        if match:
            header = match.group(1)
        elif line.strip() == "Entry:" and header:
            calls[header] += 1
    return calls


def machine():
    def run(command):
        return subprocess.run(command, capture_output=True, text=True, shell=True).stdout.strip()
    arch = run("dpkg --print-architecture")
    version = "dpkg-query -W -f='${Version}'"
    cpu = run("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'")
    return (f"{cpu}, {run('nproc')} cores; {run('wine --version')}; unixODBC "
            f"{run(version + ' unixodbc-dev')}, SQLite ODBC driver "
            f"{run(version + ' libsqliteodbc:' + arch)}, PostgreSQL "
            f"{run(version + ' postgresql-' + run('ls /usr/lib/postgresql | sort -V | tail -n 1'))} "
            f"and its ODBC driver {run(version + ' odbc-postgresql:i386')}")


def figures(bench, peer_file, wine_calls_file, native_calls_file):
    """The medians of one database's run: the module's rounds and the peer's runs."""
    f = {}
    rounds, summary, profile, buffered_line = load_bench(bench)
    f["rounds"] = len(rounds)
    f["untraced"] = statistics.median(u for u, _, _, _ in rounds)
    f["traced"] = statistics.median(t for _, t, _, _ in rounds)
    f["buffered"] = statistics.median(b for _, _, _, b in rounds)
    f["module_ratios"] = [t / u for u, t, _, _ in rounds]
    f["module"] = (statistics.median(f["module_ratios"]) - 1) * 100
    f["buffered_ratios"] = [b / u for u, _, _, b in rounds]
    f["module_buffered"] = (statistics.median(f["buffered_ratios"]) - 1) * 100

    peer = load_peer(peer_file)
    f["peer_ratios"] = []
    for run in sorted(peer):
        off = statistics.median(us for us, _ in peer[run]["off"])
        on = statistics.median(us for us, _ in peer[run]["on"])
        f["peer_ratios"].append(on / off)
    f["peer_off"] = statistics.median(us for run in peer.values() for us, _ in run["off"])
    f["peer_on"] = statistics.median(us for run in peer.values() for us, _ in run["on"])
    f["peer_bytes"] = max(b for run in peer.values() for _, b in run["on"])
    f["unixodbc"] = (statistics.median(f["peer_ratios"]) - 1) * 100
    f["share"] = f["module"] / f["unixodbc"] if f["unixodbc"] > 0 else float("inf")

    wine_calls, native_calls = odbc_calls(wine_calls_file), odbc_calls(native_calls_file)
    differences = sorted(set(wine_calls) | set(native_calls))
    f["call_differences"] = [(n, wine_calls[n], native_calls[n]) for n in differences
                             if wine_calls[n] != native_calls[n]]
    f["calls"] = (len(wine_calls), sum(wine_calls.values()))

    f["requests"] = int(summary["requests"])
    f["trace_bytes"] = int(summary["trace_bytes"])
    f["buffered_bytes"] = int(buffered_line["trace_bytes"])
    f["writes"] = int(profile["writes"])
    f["write_bytes"] = int(profile["write_bytes"])
    f["own"] = float(profile["own_work_percent"])
    f["own_min"] = float(profile["own_work_min_percent"])
    f["own_max"] = float(profile["own_work_max_percent"])
    return f


def ms(us):
    return f"{us / 1000:.1f} ms"


def spread(ratios, decimals=1):
    return f"{min(ratios) * 100 - 100:.{decimals}f} to {max(ratios) * 100 - 100:.{decimals}f} %"


def same_calls(f, where):
    if not f["call_differences"]:
        return (f"Same ODBC calls ({where}): with the driver manager's trace on, one untraced "
                f"session under Wine and one session of the peer enter the same {f['calls'][0]} "
                f"ODBC functions {f['calls'][1]:,} times alike.")
    shown = ", ".join(f"{n} {w} under Wine, {d} natively" for n, w, d in f["call_differences"])
    return f"The ODBC calls differ ({where}): {shown}."


def database_table(f, add):
    add("| | untraced | traced | overhead of the session's time | trace bytes |")
    add("|---|---:|---:|---:|---:|")
    add(f"| The module, under Wine | {ms(f['untraced'])} | {ms(f['traced'])} | "
        f"**{f['module']:.1f} %** | {f['trace_bytes']:,} |")
    add(f"| The module with `BUFFER` 64, under Wine | {ms(f['untraced'])} | {ms(f['buffered'])} | "
        f"**{f['module_buffered']:.1f} %** | {f['buffered_bytes']:,} |")
    add(f"| The unixODBC trace, natively | {ms(f['peer_off'])} | {ms(f['peer_on'])} | "
        f"**{f['unixodbc']:.1f} %** | {f['peer_bytes']:,} |")


def main():
    parser = argparse.ArgumentParser()
    for option in ("bench", "peer", "wine-calls", "native-calls", "postgres-bench", "postgres-peer",
                   "postgres-wine-calls", "postgres-native-calls", "command", "output"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    lite = figures(args.bench, args.peer, args.wine_calls, args.native_calls)
    server = figures(args.postgres_bench, args.postgres_peer, args.postgres_wine_calls,
                     args.postgres_native_calls)
    requests = lite["requests"]

    lines = []
    add = lines.append
    add("## A session against a real database")
    add("")
    add("How much longer a real workload takes with the trace on: sessions of the reference "
        "session's shape through the ODBC driver `QXODB90.dll` to a SQLite file, under Wine "
        "(Wine's `odbc32.dll`, the 32-bit unixODBC and the SQLite ODBC driver), untraced and "
        "traced in turns in one run; and the unixODBC driver manager's own trace doing the same "
        "ODBC calls natively, off and on in turns. Then the same against a database server: a "
        "PostgreSQL cluster on this machine, reached over its Unix socket through the PostgreSQL "
        "ODBC driver (its 32-bit Unicode driver under Wine, the machine's own for the peer). The "
        "module runs with `LEVEL` 3 and `ShowBindings`, `TIMING` and `ShowDBINames` on, and in a "
        "fourth kind of session of the same rounds also with `BUFFER` 64 (a 64 KiB output buffer).")
    add("")
    add(f"Made by `{args.command}` on {machine()}.")
    add("")
    add(f"Each session: a connection, then 100 times a prepare of a query of ten columns "
        f"(integer, texts, small integers, decimals, timestamps, NULLs among them), its describe, "
        f"20 fetches, the row count, an update with two bound values, its row count and a commit; "
        f"{requests} requests in all.")
    add("")
    add("Both databases side by side (every overhead the median of the rounds' ratios of one run):")
    add("")
    add("| Database | untraced | traced | `BUFFER` 64 | the unixODBC trace | the module's share of it |")
    add("|---|---:|---:|---:|---:|---:|")
    for name, f in (("SQLite, in-process", lite), ("PostgreSQL, a server", server)):
        add(f"| {name} | {ms(f['untraced'])} | **+{f['module']:.1f} %** | "
            f"**+{f['module_buffered']:.1f} %** | +{f['unixodbc']:.0f} % | {f['share']:.2f} |")
    if server["untraced"] > lite["untraced"] and server["module"] < lite["module"]:
        add("")
        add("A server's round trips make the untraced session longer, so the same trace costs a "
            "smaller part of it.")
    add("")
    add("### SQLite")
    add("")
    database_table(lite, add)
    add("")
    add(f"With `BUFFER` 64 the trace adds {lite['module_buffered']:.1f} % to the session's time "
        f"(the goal: at most 10 %; {'met' if lite['module_buffered'] <= 10 else 'not met'}), "
        f"{spread(lite['buffered_ratios'])} over the rounds, "
        f"{lite['module_buffered'] / lite['unixodbc']:.3f} of the unixODBC trace's overhead.")
    add("")
    verdict = "met" if lite["share"] <= 0.25 else "not met"
    add(f"The module's overhead is {lite['share']:.2f} of the unixODBC trace's (the goal: at most a "
        f"quarter; {verdict}). Spread over the rounds: the module {spread(lite['module_ratios'])} in "
        f"{lite['rounds']} rounds; the unixODBC trace {spread(lite['peer_ratios'], 0)} in "
        f"{len(lite['peer_ratios'])} runs.")
    add("")
    add("### PostgreSQL")
    add("")
    database_table(server, add)
    add("")
    add(f"With `BUFFER` 64 the trace adds {server['module_buffered']:.1f} % "
        f"({spread(server['buffered_ratios'])} over the rounds), without it "
        f"{server['module']:.1f} % ({spread(server['module_ratios'])}); the unixODBC trace "
        f"{spread(server['peer_ratios'], 0)} in {len(server['peer_ratios'])} runs. The module's "
        f"overhead is {server['share']:.2f} of the unixODBC trace's.")
    add("")
    add("### What is left")
    add("")
    # Every share comes from the medians of the rounds' ratios, so that they add up.
    module, own, untraced, writes = lite["module"], lite["own"], lite["untraced"], lite["writes"]
    own_us = own / 100 * untraced
    write_us = (module - own) / 100 * untraced
    add(f"Against SQLite the trace adds {module:.1f} % to a session of {requests} requests, "
        f"{module / 100 * untraced / requests:.1f} µs a request. A third kind of session in the "
        f"same rounds is traced with the module's `WriteFile` answered as done without writing "
        f"(through its import), so the module's own work (formatting, clock readings, the calls "
        f"around the writes) costs **{own:.1f} %** of the session "
        f"({lite['own_min']:.1f} to {lite['own_max']:.1f} % over the rounds), "
        f"{own_us / requests:.2f} µs a request, and the rest, **{module - own:.1f} %**, is the "
        f"writes themselves: {writes:,} calls of `WriteFile` a session "
        f"({writes / requests:.2f} a request) with {lite['write_bytes']:,} bytes, "
        f"{write_us / writes:.1f} µs each under Wine. Against PostgreSQL the module's own work "
        f"is {server['own']:.1f} % of the session's time ({server['own_min']:.1f} to "
        f"{server['own_max']:.1f} %).")
    add("")
    add(same_calls(lite, "SQLite"))
    add("")
    add(same_calls(server, "PostgreSQL"))
    add("")
    add("How it is measured: `bench/real_database/real_database_bench.cpp` (`qxrealbench.exe`) "
        "plays, on the table of 20 order lines that the main benchmark's peer makes (in a SQLite "
        "file, and in a database of the bench build tree's own PostgreSQL cluster, which "
        "`scripts/postgres-start.sh` starts), a warm-up session of "
        "each kind and rounds of one untraced session (straight to the driver's "
        "`DriverDispatcher`), one traced (through `TraceMainDispatcher`, the trace file deleted "
        "before) and one traced with the writes unmade, the first of the three turning round by "
        "round; the overheads are the medians of the rounds' ratios. `bench/real_database/odbc_calls.c` is the peer: the driver's ODBC calls "
        "for the same session, made natively; each run loads the "
        "libraries in a first session that is left out, and runs with the trace off and on take "
        "turns; the overhead is the median of the runs' ratios.")
    Path(args.output).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
