#!/usr/bin/env python3
"""Writes docs/performance-real-database.md from what bench/real_database/run.sh
ran: qxrealbench.exe under Wine (untraced against traced), the native peer
(the unixODBC trace off against on) and the two driver-manager traces that
show both make the same ODBC calls."""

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
            f"{run(version + ' libsqliteodbc:' + arch)}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("bench", "peer", "wine-calls", "native-calls", "command", "output"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    rounds, summary, profile, buffered_line = load_bench(args.bench)
    untraced = statistics.median(u for u, _, _, _ in rounds)
    traced = statistics.median(t for _, t, _, _ in rounds)
    buffered = statistics.median(b for _, _, _, b in rounds)
    module_ratios = [t / u for u, t, _, _ in rounds]
    module = (statistics.median(module_ratios) - 1) * 100
    buffered_ratios = [b / u for u, _, _, b in rounds]
    module_buffered = (statistics.median(buffered_ratios) - 1) * 100

    peer = load_peer(args.peer)
    peer_ratios = []
    for run in sorted(peer):
        off = statistics.median(us for us, _ in peer[run]["off"])
        on = statistics.median(us for us, _ in peer[run]["on"])
        peer_ratios.append(on / off)
    peer_off = statistics.median(us for run in peer.values() for us, _ in run["off"])
    peer_on = statistics.median(us for run in peer.values() for us, _ in run["on"])
    peer_bytes = max(b for run in peer.values() for _, b in run["on"])
    unixodbc = (statistics.median(peer_ratios) - 1) * 100
    share = module / unixodbc if unixodbc > 0 else float("inf")

    wine_calls, native_calls = odbc_calls(args.wine_calls), odbc_calls(args.native_calls)
    same_calls = wine_calls == native_calls
    differences = sorted(set(wine_calls) | set(native_calls))
    differences = [name for name in differences if wine_calls[name] != native_calls[name]]

    requests = int(summary["requests"])
    writes = int(profile["writes"])
    own = float(profile["own_work_percent"])

    ms = lambda us: f"{us / 1000:.1f} ms"
    lines = []
    add = lines.append
    add("## A session against a real database")
    add("")
    add("How much longer a real workload takes with the trace on: sessions of the reference "
        "session's shape through the ODBC driver `QXODB90.dll` to a SQLite file, under Wine "
        "(Wine's `odbc32.dll`, the 32-bit unixODBC and the SQLite ODBC driver), untraced and "
        "traced in turns in one run; and the unixODBC driver manager's own trace doing the same "
        "ODBC calls natively, off and on in turns. The module runs with `LEVEL` 3 and "
        "`ShowBindings`, `TIMING` and `ShowDBINames` on, and in a fourth kind of session of the "
        "same rounds also with `BUFFER` 64 (a 64 KiB output buffer).")
    add("")
    add(f"Made by `{args.command}` on {machine()}.")
    add("")
    add(f"Each session: a connection, then 100 times a prepare of a query of ten columns "
        f"(integer, texts, small integers, decimals, timestamps, NULLs among them), its describe, "
        f"20 fetches, the row count, an update with two bound values, its row count and a commit; "
        f"{requests} requests in all.")
    add("")
    add("| | untraced | traced | overhead of the session's time | trace bytes |")
    add("|---|---:|---:|---:|---:|")
    add(f"| The module, under Wine | {ms(untraced)} | {ms(traced)} | **{module:.1f} %** | "
        f"{int(summary['trace_bytes']):,} |")
    add(f"| The module with `BUFFER` 64, under Wine | {ms(untraced)} | {ms(buffered)} | "
        f"**{module_buffered:.1f} %** | {int(buffered_line['trace_bytes']):,} |")
    add(f"| The unixODBC trace, natively | {ms(peer_off)} | {ms(peer_on)} | **{unixodbc:.1f} %** | "
        f"{peer_bytes:,} |")
    add("")
    add(f"With `BUFFER` 64 the trace adds {module_buffered:.1f} % to the session's time (the goal: "
        f"at most 10 %; {'met' if module_buffered <= 10 else 'not met'}), "
        f"{min(buffered_ratios) * 100 - 100:.1f} to {max(buffered_ratios) * 100 - 100:.1f} % over "
        f"the rounds, {module_buffered / unixodbc:.3f} of the unixODBC trace's overhead.")
    add("")
    verdict = "met" if share <= 0.25 else "not met"
    add(f"The module's overhead is {share:.2f} of the unixODBC trace's (the goal: at most a "
        f"quarter; {verdict}). Spread over the rounds: the module {min(module_ratios) * 100 - 100:.1f} "
        f"to {max(module_ratios) * 100 - 100:.1f} % in {len(rounds)} rounds; the unixODBC trace "
        f"{min(peer_ratios) * 100 - 100:.0f} to {max(peer_ratios) * 100 - 100:.0f} % in "
        f"{len(peer_ratios)} runs.")
    add("")
    add("### What is left")
    add("")
    # Every share comes from the medians of the rounds' ratios, so that they add up.
    own_us = own / 100 * untraced
    write_us = (module - own) / 100 * untraced
    add(f"The trace adds {module:.1f} % to a session of {requests} requests, "
        f"{module / 100 * untraced / requests:.1f} µs a request. A third kind of session in the "
        f"same rounds is traced with the module's `WriteFile` answered as done without writing "
        f"(through its import), so the module's own work (formatting, clock readings, the calls "
        f"around the writes) costs **{own:.1f} %** of the session "
        f"({float(profile['own_work_min_percent']):.1f} to "
        f"{float(profile['own_work_max_percent']):.1f} % over the rounds), "
        f"{own_us / requests:.2f} µs a request, and the rest, **{module - own:.1f} %**, is the "
        f"writes themselves: {writes:,} calls of `WriteFile` a session "
        f"({writes / requests:.2f} a request) with {int(profile['write_bytes']):,} bytes, "
        f"{write_us / writes:.1f} µs each under Wine.")
    add("")
    if same_calls:
        total = sum(wine_calls.values())
        add(f"Same ODBC calls: with the driver manager's trace on, one untraced session under Wine "
            f"and one session of the peer enter the same {len(wine_calls)} ODBC functions "
            f"{total:,} times alike.")
    else:
        shown = ", ".join(f"{n} {wine_calls[n]} under Wine, {native_calls[n]} natively"
                          for n in differences)
        add(f"The ODBC calls differ: {shown}.")
    add("")
    add("How it is measured: `bench/real_database/real_database_bench.cpp` (`qxrealbench.exe`) "
        "plays, on the table of 20 order lines that the main benchmark's peer makes, a warm-up session of "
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
