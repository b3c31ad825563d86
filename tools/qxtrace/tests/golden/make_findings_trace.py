#!/usr/bin/env python3
"""Writes findings.trace: a session of two connections taking turns, with
each pattern the findings name a few times over, and a few short
connections after them. findings.case reads it with thresholds low enough
for a trace this small; the ordinary thresholds find nothing in it.

- 5a10c0 (app): a key lookup run 6 times in a row (its describes and
  fetches between the runs), later 4 times more; a query whose two runs
  fetch 6 rows each; a query of a missing table, prepared 3 times, whose
  describe and fetches fail.
- 5a14c0 (batch): an insert prepared once and run 5 times, each run
  committed by itself; then a transaction of two changes, and one whose
  commit fails and is rolled back; then 7 updates sent with their literals,
  a count between each two, under one commit.
- 5a20c0, 5a24c0, 5a28c0, 5a2cc0: a connect, one query and a disconnect
  each; 5a30c0 makes three requests.

diff/fixed.trace is the same session after a fix: the keys looked up with
one statement, the inserts committed together; but each of its first three
commits now fails on a deadlock and is rolled back. The comparison of
tests/report/diff_test.cpp reads the two with the thresholds of
findings.case.

Run it again only to change the traces: python3 make_findings_trace.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BANNER = ["/*---------------------------------------------------*/",
          "/*                 QX Virtual Machine  9.0.3         */",
          "/*---------------------------------------------------*/"]
APP = "(5a10c0): "
BATCH = "(5a14c0): "


class Session:
    def __init__(self):
        self.lines = [""]
        self.clock = 0

    def ms(self):
        # Timings that differ, so that every ranking has one order.
        self.clock += 1
        micros = 40 + (self.clock * 37) % 211
        return f" ({micros // 1000}.{micros % 1000:03} MilliSeconds)"

    def add(self, *lines):
        self.lines.extend(lines)

    def connect(self, prefix, user):
        self.add(*BANNER)
        self.add(prefix + "CONNECT TO TRACE SAMPLE:", prefix + f"USERID={user}" + self.ms())

    def fetches(self, prefix, rows):
        for row in rows:
            self.add(prefix + "FETCH NEXT:" + self.ms(), prefix + row)
        self.add(prefix + "FETCH NEXT:" + self.ms(), prefix, " Error 100 ")

    def lookup(self, keys):
        self.add(APP + "PREPARE:")
        where = f"= {keys[0]}" if len(keys) == 1 else "IN (" + ", ".join(map(str, keys)) + ")"
        self.add(APP + f"SELECT NAME FROM EMP WHERE ID {where}" + self.ms())
        self.add(APP + "DESCRIBE:" + self.ms(),
                 APP + "name=NAME,objid=102,dsntype=VARCHAR,len=20,type=VCHAR,qxt=2,dbt=2,ct=2,prec=20,scale=0")
        self.fetches(APP, [f"\tNAME=N{key}" for key in keys])

    def department(self, number):
        self.add(APP + "PREPARE:", APP + f"SELECT ID, NAME FROM EMP WHERE DEPT = {number}" + self.ms())
        self.fetches(APP, [f"\tID={number * 100 + row}\tNAME=E{row}" for row in range(6)])

    def missing(self):
        self.add(APP + "PREPARE:", APP + "SELECT * FROM NOPE WHERE NAME = 'x'" + self.ms())
        for title in ["DESCRIBE:", "FETCH NEXT:", "FETCH NEXT:"]:
            self.add(APP + title + self.ms(), APP,
                     " Error -1 (rc 1002) : SAMPLE-1002: table NOPE does not exist")

    def insert(self, number, first=False):
        if not first:
            self.add(BATCH + f"LONG Length=4 ID=P1 *{number}*",
                     BATCH + f"VCHAR Length=4 ID=P2 *n{number:03}*(DBI_BIND_FOR_INPUT_PARMS)" + self.ms())
        self.add(BATCH + "EXECUTE:" + self.ms())

    def commit(self, prefix, fails=False):
        self.add(prefix + "COMMIT:" + self.ms())
        if fails:
            self.add(prefix, " Error -1 (rc 1205) : deadlock: try again later", prefix + "ROLLBACK:" + self.ms())


def session(fixed):
    s = Session()
    s.connect(APP, "app")
    s.connect(BATCH, "batch")
    s.add(BATCH + "PREPARE WITH BIND VARIABLES:", BATCH + "INSERT INTO AUDIT_LOG VALUES (?, ?)",
          BATCH + "LONG Length=4 ID=P1 *1*", BATCH + "VCHAR Length=4 ID=P2 *n001*" + s.ms())
    if fixed:
        s.lookup(list(range(1, 7)))
    for key in range(1, 7):
        if not fixed:
            s.lookup([key])
        s.insert(key, first=key == 1)
        if not fixed:
            s.commit(BATCH)
    if fixed:
        s.commit(BATCH, fails=True)
    # Two changes, then a commit that fails.
    s.insert(7)
    s.insert(8)
    s.commit(BATCH, fails=fixed)
    s.insert(9)
    s.commit(BATCH, fails=True)
    s.department(10)
    for key in range(7):
        s.add(BATCH + "PREPARE:",
              BATCH + f"UPDATE EMP SET SALARY = {1000 + key * 50} WHERE ID = {key + 1}" + s.ms(),
              BATCH + "EXECUTE:" + s.ms(), BATCH + "GET AFFECTED ROWS:" + s.ms(),
              BATCH + "^ 1 Rows Affected ")
        s.add(BATCH + "PREPARE:", BATCH + "SELECT COUNT(*) FROM AUDIT_LOG" + s.ms(),
              BATCH + "FETCH NEXT:" + s.ms(), BATCH + f"\tCOLUMN={key}")
        if key < 3:
            s.missing()
    s.commit(BATCH)
    s.department(20)
    if fixed:
        s.lookup(list(range(7, 11)))
    else:
        for key in range(7, 11):
            s.lookup([key])

    for number, address in enumerate(["5a20c0", "5a24c0", "5a28c0", "5a2cc0", "5a30c0"]):
        prefix = f"({address}): "
        s.connect(prefix, "report")
        s.add(prefix + "PREPARE:", prefix + f"SELECT COUNT(*) FROM EMP WHERE DEPT = {number}" + s.ms())
        if address == "5a30c0":
            s.fetches(prefix, ["\tCOLUMN=3"])
        s.add(prefix + "DISCONNECT:" + s.ms(), prefix + "SHUTDOWN DATABASE INTERFACE:" + s.ms())

    for prefix in [APP, BATCH]:
        s.add(prefix + "DISCONNECT:" + s.ms(), prefix + "SHUTDOWN DATABASE INTERFACE:" + s.ms())
    return "\r\n".join(s.lines).encode()


with open(os.path.join(HERE, "findings.trace"), "wb") as out:
    out.write(session(fixed=False))
with open(os.path.join(HERE, "diff", "fixed.trace"), "wb") as out:
    out.write(session(fixed=True))
