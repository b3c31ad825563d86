"""The CSV of --csv read back by Python's csv module, an outside reader:
its rows must be the JSON report's statements, field for field, on every
golden fixture and on a hostile one, at several thread counts; and
written again by that module's writer (minimal quoting, CR LF), the same
bytes."""

import csv
import io
import json
import os
import subprocess
import sys
from decimal import Decimal
from pathlib import Path

PROGRAM = os.environ["QXTRACE_PROGRAM"]
GOLDEN = Path(sys.argv[1])
HERE = Path(__file__).resolve().parent
THREADS = ("1", "2", "7")
HEADER = ["Rank", "Response time", "%", "Runs", "Execs", "R/Run", "R/Exec", "p50", "p95",
          "p99", "Max", "Rows", "Affected", "Errors", "Fingerprint", "Example"]
# The CSV's headings of the figures that the JSON's statements hold too.
MEMBERS = {"Response time": "total_ms", "Runs": "count", "Execs": "executions",
           "R/Run": "mean_ms", "p50": "p50_ms", "p95": "p95_ms", "p99": "p99_ms",
           "Max": "max_ms", "Rows": "rows", "Affected": "affected", "Errors": "errors",
           "Fingerprint": "fingerprint", "Example": "example"}
MILLIS = {"Response time", "R/Run", "R/Exec", "p50", "p95", "p99", "Max"}

failures = []


def fail(name, message):
    failures.append(f"{name}: {message}")


def run(arguments):
    done = subprocess.run([PROGRAM, "-q", *arguments], capture_output=True)
    return done.returncode, done.stdout


def cases():
    """The golden cases: (name, options, trace), their --top left out."""
    for case in sorted(GOLDEN.glob("*.case")):
        lines = [l for l in case.read_text().splitlines() if l and not l.startswith("#")]
        trace, options = lines[0], lines[1:]
        while "--top" in options:
            at = options.index("--top")
            del options[at:at + 2]
        yield case.stem, options, str(GOLDEN / trace)
    yield "hostile", ["--encoding", "utf-8"], str(HERE / "hostile.trace")


def micros(text):
    return int(Decimal(text) * 1000)


def check_field(name, heading, value, statement, summary, rank):
    if heading == "Rank":
        return value == str(rank)
    if heading == "%":
        whole = micros(str(summary["total_ms"]))
        if whole == 0:
            return value == ""
        part = micros(str(statement["total_ms"]))
        tenths = (part * 1000 + whole // 2) // whole
        return value == f"{tenths // 10}.{tenths % 10}"
    if heading in MILLIS:
        # Three decimals, no separators: the JSON's value exactly.
        whole, _, decimals = value.partition(".")
        if not whole.isdigit() or len(decimals) != 3 or not decimals.isdigit():
            return False
        if heading == "R/Exec":
            return True
        return Decimal(value) == Decimal(str(statement[MEMBERS[heading]]))
    expected = statement[MEMBERS[heading]]
    if isinstance(expected, str):
        # A NUL of the text is U+FFFD in the CSV, and a text that a
        # spreadsheet would take for a formula stands after a single quote.
        expected = expected.replace("\0", "\ufffd")
        if expected[:1] in ("=", "+", "-", "@", "\t", "\r"):
            expected = "'" + expected
        return value == expected
    return value == str(expected)


def check(name, options, trace, threads):
    code, report = run(["-j", threads, "--top", "1000000000", "--json", *options, trace])
    csv_code, data = run(["-j", threads, "--csv", "-", *options, trace])
    if code != csv_code:
        fail(name, f"exit code {csv_code} with --csv, {code} without")
    if b"\0" in data:
        fail(name, "a NUL byte in the CSV")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        fail(name, f"not UTF-8: {error}")
        return
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    written = io.StringIO(newline="")
    csv.writer(written, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL).writerows(rows)
    if written.getvalue() != text:
        fail(name, "the csv module writes these rows as other bytes")
    if not rows or rows[0] != HEADER:
        fail(name, f"header {rows[:1]}")
        return
    parsed = json.loads(report)
    statements = parsed["statements"]
    if len(rows) - 1 != len(statements):
        fail(name, f"{len(rows) - 1} rows, {len(statements)} statements in the JSON")
        return
    for rank, (row, statement) in enumerate(zip(rows[1:], statements), start=1):
        for heading, value in zip(HEADER, row):
            if not check_field(name, heading, value, statement, parsed["summary"], rank):
                fail(name, f"-j {threads}, row {rank}, {heading}: {value!r} against "
                     f"{statement.get(MEMBERS.get(heading, ''))!r}")
    return rows


def main():
    seen = 0
    hostile = None
    for name, options, trace in cases():
        for threads in THREADS:
            rows = check(name, options, trace, threads)
            seen += 1
            if name == "hostile" and threads == "1":
                hostile = rows
    # The hostile fixture holds what needs quoting: each of its texts was read back.
    if hostile is None or len(hostile) != 8:
        fail("hostile", f"rows {hostile!r}")
    else:
        examples = [row[-1] for row in hostile[1:]]
        for needle in ('"A,B"', "\r\n  WHERE", "\x1b[31m", "\u202e", "nul\ufffdbyte", "cr\rmid"):
            if not any(needle in example for example in examples):
                fail("hostile", f"no example holds {needle!r}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{seen} CSV files read back")
    return 0


if __name__ == "__main__":
    sys.exit(main())
