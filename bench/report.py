#!/usr/bin/env python3
"""Writes docs/performance.md and docs/performance.svg from what the
benchmark (qxbench.exe) and the peer (odbc_session) printed."""

import argparse
import json
import re
import statistics
from pathlib import Path


def load_summary(path):
    for line in Path(path).read_text(errors="replace").splitlines():
        if line.startswith("summary "):
            return json.loads(line[len("summary "):])
    raise SystemExit(f"report: no summary line in {path}")


def load_peer(path):
    """The peer's sessions, by shape and by trace switch: (us, trace bytes)."""
    sessions = {}
    pattern = re.compile(r"^peer ([a-z-]+) (on|off) session \d+ us=([\d.]+) trace_bytes=(\d+)")
    for line in Path(path).read_text().splitlines():
        found = pattern.match(line)
        if found:
            shape = sessions.setdefault(found.group(1), {"on": [], "off": []})
            shape[found.group(2)].append((float(found.group(3)), int(found.group(4))))
    return sessions


def peer_overhead(shape):
    """The peer's trace overhead per session (median on less median off)."""
    return (statistics.median([us for us, _ in shape["on"]])
            - statistics.median([us for us, _ in shape["off"]]))


def spread(values):
    return statistics.median(values), min(values), max(values)


def piece_counts(trace):
    """What the reference session's trace holds, piece kind by piece kind."""
    return {
        "prefix": len(re.findall(rb"\r\n\([0-9a-f]+\): ", trace)),
        "suffix": trace.count(b" MilliSeconds)"),
        "datetime": len(re.findall(rb"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d:\d{6}", trace)),
        "numbers5": trace.count(b",qxt="),
        "number": trace.count(b",objid=") + trace.count(b",len=")
        + len(re.findall(rb"\t(?:ORDER_ID|QUANTITY|LINE_NO)=-?\d", trace)),
        "decimal": len(re.findall(rb"\t(?:UNIT_PRICE|TOTAL)=-?\d", trace)),
    }


def shown(text):
    return text.replace("\r", "\\r").replace("\n", "\\n").replace("|", "\\|")


def yes(ok):
    return "met" if ok else "**not met**"


def ms(us):
    return f"{us / 1000:.2f}"


def chart(workloads, path):
    """Microseconds per request, per workload: traced, the two floors,
    module work alone and untraced."""
    kinds = [("us_per_request", "traced", "#1f5f8b"),
             ("floor_us_per_request", "floor (the same writes and counter readings)", "#e59866"),
             ("writes_floor_us_per_request", "writes-only floor", "#f5cba7"),
             ("null_write_us_per_request", "module work alone (writes not made)", "#7fb3d5"),
             ("untraced_us_per_request", "untraced (straight to the driver)", "#999999")]
    top = max(w[key]["max"] for w in workloads for key, _, _ in kinds)
    left, room = 290, 440
    scale = room / top
    bar, gap = 13, 18
    height = 80 + len(workloads) * (len(kinds) * bar + gap)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + room + 60}" height="{height}" '
           f'font-family="sans-serif" font-size="11">',
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="10" y="18" font-size="14" font-weight="bold">QXTRC90.dll under Wine: '
           'microseconds per request</text>',
           '<text x="10" y="34" fill="#555">medians of the rounds; the thin lines run from the '
           'minimum to the maximum</text>']
    for i, (_, label, colour) in enumerate(kinds):
        x, y = 10 + (i % 2) * 300, 46 + (i // 2) * 15
        out.append(f'<rect x="{x}" y="{y}" width="10" height="10" fill="{colour}"/>')
        out.append(f'<text x="{x + 14}" y="{y + 9}">{label}</text>')
    y = 86
    for w in workloads:
        out.append(f'<text x="10" y="{y + 2 * bar - 2}" font-weight="bold">{w["name"]}</text>')
        title = w["title"].replace("&", "&amp;")
        out.append(f'<text x="10" y="{y + 3 * bar - 2}" fill="#555" font-size="10">{title}</text>')
        for key, _, colour in kinds:
            s = w[key]
            width = max(1.0, s["median"] * scale)
            out.append(f'<rect x="{left}" y="{y}" width="{width:.1f}" height="{bar - 2}" '
                       f'fill="{colour}"/>')
            lo, hi = left + s["min"] * scale, left + s["max"] * scale
            mid = y + (bar - 2) / 2
            out.append(f'<line x1="{lo:.1f}" y1="{mid}" x2="{hi:.1f}" y2="{mid}" stroke="#222"/>')
            out.append(f'<text x="{max(hi, left + width) + 5:.1f}" y="{y + bar - 3}">'
                       f'{s["median"]:.2f}</text>')
            y += bar
        y += gap
    out.append("</svg>")
    Path(path).write_text("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser()
    for name in ("bench", "peer", "machine", "trace", "command", "docs"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()

    summary = load_summary(args.bench)
    peer = load_peer(args.peer)
    machine = Path(args.machine).read_text().strip().splitlines()
    trace = Path(args.trace).read_bytes()
    workloads = summary["workloads"]
    by_name = {w["name"]: w for w in workloads}
    reference = by_name["reference"]
    pieces = {p["key"]: p["ns"] for p in summary["pieces"]}
    module_pieces = summary["module_pieces"]
    module_piece = {p["key"]: p for p in module_pieces}
    methods = summary["append_methods"]
    commands = summary["commands"]
    memory = summary["memory"]
    docs = Path(args.docs)
    docs.mkdir(parents=True, exist_ok=True)
    chart(workloads, docs / "performance.svg")

    n = reference["requests"]
    traced = reference["us_per_request"]["median"]
    floor = reference["floor_us_per_request"]["median"]
    writes_floor = reference["writes_floor_us_per_request"]["median"]
    untraced = reference["untraced_us_per_request"]["median"]
    null_writes = reference["null_write_us_per_request"]["median"]
    module_overhead = reference["overhead_us_per_session"]
    overheads = {shape: peer_overhead(sessions) for shape, sessions in peer.items()}
    for w in workloads:
        shape = w["peer_shape"]
        w["peer_share"] = w["overhead_us_per_session"] / overheads[shape] if shape else None
    reference_peer = peer["reference"]
    overhead_share = reference["peer_share"]
    count_lines = reference["count_line_requests"]
    other_allocations = reference["host_allocations"] - 3 - count_lines
    fragment_floor = reference["fragment_floor_us_per_request"]["median"]

    counts = piece_counts(trace)
    formats = reference["system_formats"]
    format_calls = sum(formats.values())
    clock_cost = counts["suffix"] * 2 * pieces["qpc"] / 1000 / n
    decimal_cost = counts["decimal"] * pieces["decimal.host"] / 1000 / n
    lock_cost = reference["writes_per_request"] * pieces["srw"] / 1000
    chosen = next(m for m in methods if m["name"] == "append-handle+srw")
    seek = next(m for m in methods if m["name"] == "seek-write+srw")
    cross = [m for m in methods if m["processes_hold"]]

    lines = []
    add = lines.append
    add("# Performance of the trace")
    add("")
    add("What tracing costs a host per request, measured by the benchmark in `bench/` against the "
        "system calls the trace must make (the floor), against the same requests sent straight to "
        "the driver, and against the unixODBC driver-manager trace doing the same work. The "
        "figures below come from one run of")
    add("")
    add("```")
    add(args.command)
    add("```")
    add("")
    add("on this machine:")
    add("")
    for line in machine:
        add(f"- {line}")
    add("")
    add("The module (`QXTRC90.dll`) runs under Wine, driven through `TraceMainDispatcher` by "
        "`qxbench.exe` with the stand-in host runtime `QXVM90.dll` (call log off) and a driver, "
        "`QXBEN90.dll`, that answers every request at once; the benchmark's host builds the column "
        f"list, the values and the indicators itself. Each figure is the median of "
        f"{summary['rounds']} rounds, with the minimum and maximum; the kinds of run take turns "
        "within a round, so that a slow moment of the machine falls on all of them. The peer is a "
        "native program and runs without Wine.")
    add("")
    add("## The goals, on the reference session")
    add("")
    add("The floor is every system call the trace must make, replayed without formatting: the "
        "writes, with the same bytes, and the two readings of the performance counter around every "
        "timed driver call. The writes-only floor leaves the readings out.")
    add("")
    add("| Goal | Measured | |")
    add("|---|---|---|")
    add(f"| system writes per request at most 2.05 | {reference['writes_per_request']:.3f} | "
        f"{yes(reference['writes_per_request'] <= 2.05)} |")
    rr = reference["floor_ratio_rounds"]
    ratio = rr["median"]
    add(f"| traced cost / floor at most 1.15 | {ratio:.3f}: the median of the rounds' ratios "
        f"(each round's traced and floor sessions run side by side), {rr['min']:.3f} to "
        f"{rr['max']:.3f}; ratio of the medians {reference['floor_ratio']:.3f} | "
        f"{yes(ratio <= 1.15)} |")
    add(f"| module's overhead at most 0.05 of the unixODBC trace's, same work, same run | "
        f"{ms(module_overhead)} ms against {ms(overheads['reference'])} ms per session: "
        f"{overhead_share:.3f} of it | {yes(overhead_share <= 0.05)} |")
    add(f"| no host-allocator calls but the two count lines | {reference['host_allocations']} per "
        f"session ({reference['host_allocations'] / n:.4f} per request): 3 for the connection "
        f"(context, writer, file name), {count_lines} count lines, {other_allocations} others | "
        f"{yes(other_allocations == 0)} |")
    flat = (reference["outstanding_min"] == reference["outstanding_max"]
            and reference["outstanding_after"] == 0 and memory["outstanding_after"] == 0
            and memory["private_after"] <= memory["private_after_10"])
    add(f"| memory per connection flat | {reference['outstanding_min']} host blocks alive after "
        f"every statement, {reference['outstanding_after']} after the shutdown; over "
        f"{memory['sessions']} sessions in a row, private memory "
        f"{memory['private_after_10'] / 1048576:.1f} MB after 10 and "
        f"{memory['private_after'] / 1048576:.1f} MB after {memory['sessions']} | {yes(flat)} |")
    add("")
    buffered = by_name.get("reference-buffer-64")
    if buffered is not None:
        add("## The goals with `BUFFER` 64, on the reference session")
        add("")
        add("With a 64 KiB output buffer per trace file (`BUFFER=64` in `[QXTRACE]`), the "
            "outputs of a request go into the buffer, which is written when it is full, at the "
            "disconnect and the shutdown, and by the flusher at most 200 ms after its bytes came "
            "(`docs/shared-trace-files.md`).")
        add("")
        bn = buffered["requests"]
        per_request = buffered["overhead_us_per_session"] / bn
        add("| Goal | Measured | |")
        add("|---|---|---|")
        add(f"| system writes per request at most 0.05 | {buffered['writes_per_request']:.4f} "
            f"({buffered['writes'] / 1:.0f} writes a session of {bn} requests) | "
            f"{yes(buffered['writes_per_request'] <= 0.05)} |")
        add(f"| module's overhead at most 1.5 µs per request | {per_request:.2f} µs "
            f"({buffered['us_per_request']['median']:.2f} µs traced, "
            f"{buffered['untraced_us_per_request']['median']:.3f} µs untraced; without the buffer "
            f"{module_overhead / n:.2f} µs) | {yes(per_request <= 1.5)} |")
        add(f"| module's overhead at most 0.01 of the unixODBC trace's, same work, same run | "
            f"{ms(buffered['overhead_us_per_session'])} ms against {ms(overheads['reference'])} ms "
            f"per session: {buffered['peer_share']:.4f} of it | "
            f"{yes(buffered['peer_share'] <= 0.01)} |")
        add("")
        add(f"Of the {per_request:.2f} µs, the module's own work with its writes answered unmade "
            f"is {buffered['null_write_us_per_request']['median'] - buffered['untraced_us_per_request']['median']:.2f} µs "
            f"(without the buffer {null_writes - untraced:.2f} µs); the buffer's "
            f"{buffered['writes_per_request'] * bn:.0f} writes of up to 64 KiB take the rest.")
        add("")
    clocked = [(by_name.get(c), by_name.get(b)) for c, b in
               (("reference-clock", "reference"), ("reference-buffer-64-clock", "reference-buffer-64"))]
    clocked = [(c, b) for c, b in clocked if c is not None and b is not None]
    if clocked:
        add("## The cost of `CLOCK` 1, on the reference session")
        add("")
        add("With `CLOCK=1` the trace gets a clock line as each connection starts and before a "
            "request once a second has passed since the file's last; each request reads the tick "
            "count, the wall clock only when a clock line is due. The cost a request is the traced "
            "median less that of the same session with `CLOCK` 0, and the same for the module's "
            "work with its writes answered unmade.")
        add("")
        add("| Session | µs/request traced, CLOCK 1 against 0 | above CLOCK 0 | writes answered "
            "unmade, CLOCK 1 against 0 | above CLOCK 0 | writes a session | |")
        add("|---|---:|---:|---:|---:|---:|---|")
        for c, b in clocked:
            traced_c = c["us_per_request"]["median"]
            traced_b = b["us_per_request"]["median"]
            null_c = c["null_write_us_per_request"]["median"]
            null_b = b["null_write_us_per_request"]["median"]
            add(f"| {c['title']} | {traced_c:.3f} against {traced_b:.3f} | "
                f"{traced_c - traced_b:+.3f} µs | {null_c:.3f} against {null_b:.3f} | "
                f"{null_c - null_b:+.3f} µs | {c['writes']:.0f} against {b['writes']:.0f} | "
                f"{yes(null_c - null_b <= 0.05 and c['writes'] == b['writes'])} |")
        add("")
    wr = reference["writes_floor_ratio_rounds"]
    readings = reference["clock_readings_per_request"]
    add(f"Beside them: the reference session costs {traced:.2f} µs a request traced, against a floor "
        f"of {floor:.2f} µs, of which {writes_floor:.2f} µs are the writes alone; traced / "
        f"writes-only floor is {wr['median']:.3f} ({wr['min']:.3f} to {wr['max']:.3f}). The "
        f"{readings:.2f} counter readings per request are a system call each here "
        f"({pieces['qpc']:.0f} ns).")
    add("")
    add("## Every workload")
    add("")
    add("![microseconds per request for each workload and setting](performance.svg)")
    add("")
    add("| Workload | Requests/s | µs/request (min–max) | Writes/request | Bytes/request | "
        "Floor µs/request | Traced / floor | Traced / writes-only floor | Overhead ms/session | "
        "Overhead / unixODBC trace's | Untraced µs/request |")
    add("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for w in workloads:
        t = w["us_per_request"]
        add(f"| {w['name']}: {w['title']} | {w['requests_per_second']:.0f} | {t['median']:.2f} "
            f"({t['min']:.2f}–{t['max']:.2f}) | {w['writes_per_request']:.3f} | "
            f"{w['bytes_per_request']:.1f} | {w['floor_us_per_request']['median']:.2f} | "
            f"{w['floor_ratio_rounds']['median']:.3f} | "
            f"{w['writes_floor_ratio_rounds']['median']:.3f} | {ms(w['overhead_us_per_session'])} | "
            f"{'—' if w['peer_share'] is None else format(w['peer_share'], '.3f')} | "
            f"{w['untraced_us_per_request']['median']:.3f} |")
    add("")
    add(f"A reference session is {n} requests: connect; 100 times prepare, describe 10 columns, "
        "fetch 20 rows of those 10 columns (CHAR, VCHAR, LONG, INT, DECIMAL, DATETIME, with a NULL "
        "here and there), get affected rows, commit; disconnect; shut down. The statement-only "
        f"session is {by_name['statement-only']['requests']} requests; the long-statement session "
        "makes the same requests with statements of 6,000, 20,000 and 64,000 bytes in turn, "
        "longer than the module's 4 KiB output buffer (it has no peer: the driver manager's trace "
        "does not write a long statement whole). The date-time session makes "
        "the reference session's requests on deliveries: ten columns of which three are date-times "
        "and four texts of 25 to 90 bytes. The overhead is the traced session less the untraced "
        "one; the peer's, its trace on less its trace off, for the same work (the peer has no "
        "settings: the workloads that change them are set against its reference session).")
    add("")
    ok = all(w["trace_matches_pieces"] for w in workloads)
    replays = all(w["replays_match"] for w in workloads)
    forwarded = all(w["forwarded_requests"] == w["requests"] for w in workloads)
    add("Checks of the harness, for every workload: the trace file held exactly the bytes the "
        f"bench saw the module write ({'yes' if ok else '**no**'}); every replay (the floor, the "
        f"writes-only floor and the fragments below) wrote those same bytes "
        f"({'yes' if replays else '**no**'}); every request reached the driver "
        f"({'yes' if forwarded else '**no**'}).")
    add("")
    add("## Side by side with the driver-manager trace")
    add("")
    add("The peer does the same work as ODBC calls against SQLite through the unixODBC driver "
        "manager (for the reference session: connect; 100 times prepare, describe 10 columns, "
        "execute, fetch 20 rows of 10 columns with SQLGetData, row count, commit; disconnect; the "
        "same on the deliveries; and 100 times prepare and execute), with the manager's trace on "
        "and off through its own ODBCSYSINI folder, in the same run as the module. "
        f"{len(reference_peer['on'])} sessions each way and shape.")
    add("")
    add("| Per session | Untraced ms | Traced ms (min–max) | Overhead ms | Bytes written |")
    add("|---|---:|---:|---:|---:|")
    for w in workloads:
        if w["name"] not in ("reference", "statement-only", "datetimes"):
            continue
        t = w["us_per_request"]
        m = w["requests"]
        add(f"| QXTRC90.dll, {w['name']} session | {ms(w['untraced_us_per_request']['median'] * m)} | "
            f"{ms(t['median'] * m)} ({ms(t['min'] * m)}–{ms(t['max'] * m)}) | "
            f"{ms(w['overhead_us_per_session'])} | {w['bytes']:.0f} |")
        shape = peer[w["peer_shape"]]
        on = spread([us for us, _ in shape["on"]])
        off = spread([us for us, _ in shape["off"]])
        add(f"| unixODBC trace, same work | {ms(off[0])} | {ms(on[0])} ({ms(on[1])}–{ms(on[2])}) | "
            f"{ms(overheads[w['peer_shape']])} | "
            f"{statistics.median([b for _, b in shape['on']]):.0f} |")
    add("")
    add(f"On the reference session the module's overhead is {overhead_share:.3f} of the peer's. "
        "A module that wrote every fragment on its own would make "
        f"{reference['fragment_writes_per_request']:.1f} writes per request instead of "
        f"{reference['writes_per_request']:.2f}: replaying the same bytes that way costs "
        f"{ms(fragment_floor * n)} ms per session in writes alone, "
        f"{fragment_floor * n / overheads['reference']:.2f} of the peer's whole overhead.")
    add("")
    add("## Where the time goes")
    add("")
    add(f"On the reference session a request costs {traced:.2f} µs traced: "
        f"{writes_floor:.2f} µs are the writes themselves (the writes-only floor), "
        f"{null_writes - untraced:.2f} µs are the module's own work with its counter readings and "
        "its write lock (the session traced with its writes answered without being made, less the "
        f"untraced session), and {untraced:.3f} µs the host and the driver. Request by request, "
        "each timed on its own:")
    add("")
    add("| Request | Per session | Traced µs | Writes µs | Module work µs | Host, driver, timer µs |")
    add("|---|---:|---:|---:|---:|---:|")
    for c in commands:
        add(f"| {c['name']} | {c['per_session']} | {c['traced_us']:.2f} | "
            f"{c['traced_us'] - c['null_write_us']:.2f} | {c['null_write_us'] - c['untraced_us']:.2f}"
            f" | {c['untraced_us']:.2f} |")
    add("")
    add("The module's code alone, in process (the benchmark links the module's sources too, makes a "
        "trace context on the same request block with the default settings and a writer that "
        "only counts the texts it is given, and times each piece in a loop; no lock, no system "
        "call):")
    add("")
    add("| Piece | ns per call | Texts written | Bytes |")
    add("|---|---:|---:|---:|")
    for p in module_pieces:
        add(f"| {p['name']} | {p['ns']:.0f} | {p['writes']:.2f} | {p['bytes']:.0f} |")
    add("")
    row = module_piece["row"]["ns"]
    decimals = 2 * pieces["decimal.host"]
    add(f"Of the {row:.0f} ns of a fetched row, {decimals:.0f} ns are the host's text of its two "
        f"decimals; the other {row - decimals:.0f} ns are the walk of the column list, the labels "
        "and values appended to the line, their digits, and the line's write through the writer.")
    add("")
    if format_calls:
        listed = "; ".join(f"`{shown(t)}` {c}" for t, c in
                           sorted(formats.items(), key=lambda item: -item[1]))
        add(f"The module calls the system's formatter (`wvnsprintfA`) {format_calls} times in a "
            f"reference session ({format_calls / n:.3f} per request), counted through its import: "
            f"{listed}.")
    else:
        add("The module does not call the system's formatter (`wvnsprintfA`) in a reference "
            "session.")
    add("")
    add("Single steps, each timed alone in a loop (the system's formatter against the same bytes "
        "made by hand; the clock; the lock; the host's services):")
    add("")
    add("| Step | ns per call |")
    add("|---|---:|")
    for p in summary["pieces"]:
        add(f"| {p['name']} | {p['ns']:.1f} |")
    add("")
    add(f"Per reference request that is {clock_cost:.3f} µs of performance-counter readings (two per "
        f"timed request), {decimal_cost:.3f} µs in the host's decimal-to-text service and "
        f"{lock_cost:.3f} µs in the write lock, none of which the trace can drop here; the floor "
        "holds the readings.")
    add("")
    budget = 0.15 * floor
    add(f"The goal of 1.15 leaves {budget:.2f} µs per reference request above the floor; the "
        f"traced session spends {traced - floor:.2f} µs there.")
    add("")
    add("## Keeping the file's promise")
    add("")
    add("Every piece must end up whole, in order, after what the file held, while connections of "
        "several threads or processes append to one file, each through a handle of its own. Each "
        "method below wrote the reference session's pieces (time per write), and was raced by 4 "
        "threads writing 3000 tagged pieces each and by 3 processes writing 2000 each; a piece "
        "counts only if its bytes are intact and it follows its writer's previous piece.")
    add("")
    add("| Method | µs per write (min–max) | 4 threads | 3 processes |")
    add("|---|---:|---|---|")
    for m in methods:
        s = m["us_per_write"]
        threads = "holds" if m["threads_hold"] else f"**broken**: {m['threads_lost']:.0f} pieces lost or cut"
        processes = ("holds" if m["processes_hold"]
                     else f"**broken**: {m['processes_lost']:.0f} pieces lost or cut")
        add(f"| `{m['name']}`: {m['how']} | {s['median']:.3f} ({s['min']:.3f}–{s['max']:.3f}) | "
            f"{threads} | {processes} |")
    add("")
    add(f"The module opens the file for appending only and writes each piece under an in-process "
        f"SRW lock (`append-handle+srw`; the imports the bench watches: {summary['imports']}). It is the cheapest method "
        f"that holds among threads: {chosen['us_per_write']['median']:.2f} µs per write, against "
        f"{seek['us_per_write']['median']:.2f} µs for a seek and a write under the same lock, since "
        "the seek is a system call of its own and an append-only handle needs none. On this "
        "system an append-only handle alone does not keep concurrent writers apart (the system "
        "finds the end and writes there in two steps), which is what the lock is for; where the "
        "system appends each write of an append-only handle whole, as Windows file systems do, "
        "the handle alone suffices and the lock costs only "
        f"{pieces['srw']:.0f} ns per write uncontended. Across processes only a lock that the "
        "system holds for all of them keeps the promise here ("
        + ", ".join(f"`{m['name']}` at {m['us_per_write']['median']:.1f} µs per write" for m in cross)
        + f"), which would make every traced request about "
        f"{(min(m['us_per_write']['median'] for m in cross) - chosen['us_per_write']['median']) * reference['writes_per_request']:.0f}"
        " µs dearer. The module does not pay that on every write; the price is that under this "
        "system the traces of processes sharing one file can lose pieces.")
    add("")
    long_statements = by_name["long-statements"]
    add("Each request makes at most two writes, one before the driver call and one after it, "
        "whatever its length: an output longer than the module's 4 KiB buffer is built whole in a "
        "larger block of the process heap before the lock is taken, and written at once (the "
        f"long-statement session: {long_statements['writes_per_request']:.3f} writes per request, "
        f"{long_statements['bytes_per_request']:.0f} bytes per request). Each trace file has a lock of its "
        "own, so that connections writing to different files never wait for each other. The "
        "writers of one process share a count of the writes made to each file, kept under that "
        "file's lock: where another connection wrote since a connection's last write, or a write "
        "was refused or cut short, what that connection appends to its line goes on a reopened "
        "line of its own (`docs/shared-trace-files.md`). Across processes nothing tells one of "
        "another's writes.")
    add("")
    add("## How it is measured")
    add("")
    add("- **Traced**: the whole session through `TraceMainDispatcher`, the trace file deleted "
        "before each session, WIN.INI values set per workload through the module's imports "
        "(`ModuleHooks`), message boxes answered at once, the real clock.")
    add("- **Floor**: a first, recording pass patches the module's `CreateFileA`, `WriteFile`, "
        "`CloseHandle`, write-lock and `QueryPerformanceCounter` imports and keeps every call with "
        "its arguments and bytes; the floor replays exactly those calls, with the same flags on the "
        "same kind of handle, the same bytes and the counter readings at their places among the "
        "writes, without any formatting. The writes-only floor replays the same calls but the "
        "readings.")
    add("- **Untraced**: the same requests, from the same host records, sent straight to the "
        "driver's entry.")
    add("- **Module work**: the traced session with the module's `WriteFile` answered as done "
        "without writing; it is the floor's complement.")
    add("- **Writes and bytes per request**: counted in the recording pass through the `WriteFile` "
        "import; host-allocator calls and blocks alive from the stand-in host's balance "
        "(`QxvmStubGetBalance`), its call log on only during that pass.")
    add("- **Rounds**: every round plays every workload in turn, and within a workload the kinds of "
        "run take turns, each round starting with a different one, so that a slow spell of the "
        "machine (it can last seconds) falls on all of them alike; the request-by-request timings, "
        "the module's pieces, the single steps and the append methods are timed in the same "
        "rounds. One round before them warms up.")
    add("- **Peer**: `bench/peer/odbc_session.c`, built natively against Debian's `unixodbc-dev` "
        "with the `libsqliteodbc` driver; each run loads the libraries in a first session that is "
        "left out, and runs with the trace on and off take turns, shape by shape.")
    add("")
    # The real-database figures have a page of their own, written by
    # bench/real_database/run.sh: named here, not repeated.
    if (docs / "performance-real-database.md").exists():
        add("## A session against a real database")
        add("")
        add("What the trace adds to a session through the ODBC driver to a SQLite file and to a "
            "PostgreSQL server, against the unixODBC trace on the same ODBC calls: "
            "`docs/performance-real-database.md`.")
        add("")
    lines.extend(report_tool_section(docs))
    (docs / "performance.md").write_text("\n".join(lines) + "\n")


def report_tool_section(docs):
    """The report tool's goals as its own benchmark last measured them
    (bench/qxtrace/run.sh writes docs/qxtrace-performance.md): its figures
    against the goals, quoted, so that both programs' figures stand here."""
    page = docs / "qxtrace-performance.md"
    if not page.exists():
        return []
    quoted = [line.replace("see below", "see that page") for line in page.read_text().splitlines()
              if line.startswith(("- qxtrace's throughput", "- against the memchr pass",
                                  "- against the earlier build", "- peak memory"))]
    if not quoted:
        return []
    return ["## The report tool, qxtrace", "",
            "From `docs/qxtrace-performance.md`, made by `bash bench/qxtrace/run.sh` "
            "(one core, then every core; the memchr pass and an earlier build in the same run), "
            "which also gives the figures of a quieter core and where the time goes:", ""] + quoted + [""]


if __name__ == "__main__":
    main()
