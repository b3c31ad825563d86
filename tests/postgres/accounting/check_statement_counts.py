#!/usr/bin/env python3
"""qxtrace checked by the server's own accounting.

Plays a session through the module against a fresh database of the build
tree's PostgreSQL cluster, with pg_stat_statements emptied for that database
before it, reads the trace with `qxtrace --json`, and compares statement by
statement: for every statement whose executions all succeeded, qxtrace's
executions must equal the server's calls, and its rows (fetched rows of a
query, affected rows of a change) the server's rows. Every statement the
server counted must be one the trace holds, except the driver's own (its
transaction and savepoint statements, its settings and catalogue queries),
which no request of the host sent.

The two sides group statements differently (the server by the parsed
statement, qxtrace by its fingerprint), so both are grouped here once more by
one key: the text with its comments, literals and parameter marks made `?`,
in lower case, blanks collapsed.
"""

import argparse
import json
import os
import re
import subprocess
import sys

# Statements the PostgreSQL ODBC driver sends of its own accord.
DRIVER_OWN = [
    re.compile(pattern)
    for pattern in (
        r"^(begin|commit|rollback)$",
        r"^(savepoint|release|rollback to) _",  # a savepoint around each statement
        r"^set (datestyle|extra_float_digits) ",
        r"^select current_schema\(\)$",
        r"^show transaction_isolation$",
        r"\bpg_catalog\.|\bfrom pg_type\b",  # catalogue queries
    )
]

QUERY_WORDS = ("select", "with", "values", "show")


def statement_key(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"'(?:[^']|'')*'", "?", text)
    text = re.sub(r"\$\d+", "?", text)
    text = re.sub(r"(?<![\w$?])\d+(?:\.\d+)?(?![\w])", "?", text)
    text = " ".join(text.lower().split())
    return re.sub(r" ?([(),=<>*+]) ?", r"\1", text)


def is_driver_own(text):
    text = " ".join(text.lower().split())
    return any(pattern.search(text) for pattern in DRIVER_OWN)


def run(command, environment, output=None):
    # Output to files, not pipes: a Wine service that the player starts
    # inherits it and outlives the player.
    with open(output or os.devnull, "wb") as out:
        code = subprocess.call(command, env=environment, stdout=out, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    if code != 0:
        text = open(output, "rb").read().decode("utf-8", "replace") if output else ""
        sys.exit(f"{command[0]} ended with {code}\n{text}")


def psql(environment, folder, database, *sql):
    command = [os.path.join(environment["QX_PG_BIN"], "psql"), "-X", "-q", "-A", "-t", "-F", "\t",
               "-v", "ON_ERROR_STOP=1", "-d", database]
    for statement in sql:
        command += ["-c", statement]
    output = os.path.join(folder, "psql.out")
    run(command, environment, output)
    with open(output, encoding="utf-8") as result:
        return result.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--env-script", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--player", required=True)
    parser.add_argument("--session", required=True)
    parser.add_argument("--database", required=True)
    parser.add_argument("--odbcsysini", required=True)
    parser.add_argument("--qxtrace", required=True)
    parser.add_argument("--folder", required=True)
    args = parser.parse_args()

    os.makedirs(args.folder, exist_ok=True)
    environment = dict(os.environ, ODBCSYSINI=args.odbcsysini)
    for line in subprocess.check_output(["bash", args.env_script], text=True).splitlines():
        name, _, value = line.partition("=")
        environment[name] = value

    # The statistics live in the cluster's shared memory; the extension that
    # shows them is made in the maintenance database, so that nothing of the
    # check itself is counted in the test's database.
    database = args.database
    psql(environment, args.folder, "postgres",
         f'DROP DATABASE IF EXISTS "{database}" WITH (FORCE)', f'CREATE DATABASE "{database}"',
         "CREATE EXTENSION IF NOT EXISTS pg_stat_statements")
    of_database = f"(SELECT oid FROM pg_database WHERE datname = '{database}')"
    psql(environment, args.folder, "postgres", f"SELECT pg_stat_statements_reset(0, {of_database}, 0)")

    trace = os.path.join(args.folder, "session.trace")
    if os.path.exists(trace):
        os.remove(trace)
    emulator = args.emulator.split()
    run(emulator + [args.player, "--ignore-win-ini", "--trace", trace, args.session], environment,
        os.path.join(args.folder, "player.out"))

    counted = psql(environment, args.folder, "postgres",
                   f"SELECT calls, rows, regexp_replace(query, '\\s+', ' ', 'g') FROM pg_stat_statements "
                   f"WHERE dbid = {of_database} AND toplevel")
    server = {}
    for line in counted.splitlines():
        calls, rows, text = line.split("\t", 2)
        if is_driver_own(text):
            continue
        entry = server.setdefault(statement_key(text), {"calls": 0, "rows": 0, "text": text})
        entry["calls"] += int(calls)
        entry["rows"] += int(rows)

    report_file = os.path.join(args.folder, "report.json")
    run([args.qxtrace, "--json", "--top", "100000", trace], environment, report_file)
    with open(report_file, encoding="utf-8") as report:
        statements = json.load(report)["statements"]
    traced = {}
    for statement in statements:
        key = statement_key(statement["example"])
        entry = traced.setdefault(key, {"executions": 0, "rows": 0, "affected": 0, "errors": 0,
                                        "text": statement["example"].split("\n")[0]})
        for field in ("executions", "rows", "affected", "errors"):
            entry[field] += statement[field]

    faults = []
    compared = 0
    for key, entry in sorted(traced.items()):
        if entry["errors"]:
            print(f"left out, {entry['errors']} error(s): {entry['text']}")
            continue
        rows = entry["rows"] if key.startswith(QUERY_WORDS) else entry["affected"]
        counts = server.get(key)
        if counts is None:
            faults.append(f"the server counted nothing of: {entry['text']}")
            continue
        compared += 1
        print(f"executions {entry['executions']} calls {counts['calls']}, rows {rows} "
              f"server {counts['rows']}: {entry['text']}")
        if entry["executions"] != counts["calls"] or rows != counts["rows"]:
            faults.append(f"qxtrace: {entry['executions']} executions, {rows} rows; server: "
                          f"{counts['calls']} calls, {counts['rows']} rows: {entry['text']}")
    for key, counts in sorted(server.items()):
        if key not in traced:
            faults.append(f"qxtrace has no statement the server counted: {counts['text']}")
    if not compared:
        faults.append("no statement was compared")
    if faults:
        sys.exit("\n".join(["statement counts differ:"] + faults))
    print(f"{compared} statements agree with the server's accounting")


if __name__ == "__main__":
    main()
