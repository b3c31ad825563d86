#!/usr/bin/env bash
# Turns the figures that the fault and load campaign's tests wrote into the
# reliability page.
#
#   tests/faults/write_reliability.sh FIGURES_DIR PAGE
#
# FIGURES_DIR is bin/fault-figures of a build whose tests have run (ctest);
# PAGE is the page to write, docs/reliability.md for the committed one. Ends
# with 1 when a test left no figures (it did not run to its end) or when a
# figure shows a line lost, a block leaked, a bad free or a crash.
set -euo pipefail
figures="${1:?figures folder}"
page="${2:?page to write}"

# Every test of the campaign, in the order of the page.
expected=(
  10-allocation-EveryCallOfTheHostAllocatorFailsInTurn
  10-allocation-EveryCallOfTheHostHeapFailsInTurn
  20-io-EveryWriteOfTheSessionRefusedInTurn
  20-io-short-writes-cp1252
  20-io-short-writes-cp932
  20-io-TraceFileThatCannotBeCreated
  25-host-faults
  30-driver-ErrorCodesAndTextsReachTheTraceWhole
  30-driver-DriverThatEndsTheProcessMidRequestLeavesEverythingWrittenBefore
  30-driver-BufferedTraceSurvivesAFaultOrAnExitInTheDriver
  30-driver-ExitWhileThreadsTraceEndsAndKeepsEveryFinishedRequest
  40-load-EightThreadsWithAConnectionEachKeepEveryPieceWholeAndInOrder
  40-load-FourThreadsWhoseDriverYieldsKeepEveryPieceOnItsOwnConnectionsLine
  40-load-EightThreadsWithABufferOf64KiBKeepEveryPieceWholeAndInOrder
  40-load-FourThreadsWhoseDriverYieldsWithABufferOf64KiBKeepEveryPieceOnItsOwnLine
  40-load-AStalledFileHoldsOnlyItsOwnConnection
  40-load-ThreeProcessesWithAConnectionEachKeepEveryPieceWholeAndInOrder
  50-soak-ConnectToShutdownCyclesLeaveNothingBehind
  50-soak-ConnectionsWithoutADriverLeaveNothingBehind
)
# Bad input runs once per code page: the default one and 932.
bad_input=("$figures"/60-bad-input-cp*.tsv)

status=0
rows=""
# Adds the rows of one figures file; a loss of any kind fails the page.
add_rows() {
  local area what times lost leaked bad crashes note
  while IFS=$'\t' read -r area what times lost leaked bad crashes note; do
    [ -n "$area" ] || continue
    if [ "$lost" != 0 ] || [ "$leaked" != 0 ] || [ "$bad" != 0 ] || [ "$crashes" != 0 ]; then status=1; fi
    rows+="| $area | ${what//|/\\|} | $times | $lost | $leaked | $bad | $crashes | ${note//|/\\|} |"$'\n'
  done < "$1"
}
missing() {
  rows+="| $1 | no figures: the test did not run to its end | | | | | | |"$'\n'
  status=1
}
for name in "${expected[@]}"; do
  if [ -s "$figures/$name.tsv" ]; then add_rows "$figures/$name.tsv"; else missing "$name"; fi
done
if [ -e "${bad_input[0]}" ] && [ "${#bad_input[@]}" -ge 2 ]; then
  for file in "${bad_input[@]}"; do add_rows "$file"; done
else
  missing "60-bad-input, both code pages"
fi

wine_version="$(wine --version 2>/dev/null || echo "an unknown Wine")"
{
  cat <<'EOF'
# Reliability

What the module was put through, and what held. Every row is a test of the
suite that `scripts/run-tests.sh` runs (`tests/faults/`); each test writes its
figures to `bin/fault-figures/` in the build tree, and
`tests/faults/write_reliability.sh` turns them into this page (a ctest step,
`faults.reliability_page`, writes the same page as `reliability.md` in the
build tree after every run).

EOF
  echo "Figures of a run on $(date -u +%Y-%m-%d) under ${wine_version}, code pages 1252 and 932."
  cat <<'EOF'

| Area | Fault or load | Times | Lines lost | Blocks leaked | Bad frees, overruns, stray writes | Crashes | Notes |
|---|---|---:|---:|---:|---:|---:|---|
EOF
  printf '%s' "$rows"
  cat <<'EOF'

## What the columns count

- **Times**: runs of the whole session, requests, cycles or generated
  requests, as the row says.
- **Lines lost**: lines (or, under load, pieces written with one system call)
  that the trace should hold and does not. Where a fault costs pieces by
  design (a refused write loses its own bytes, and what follows it on its
  line goes on a line it reopens), only pieces lost beyond those count.
- **Blocks leaked**: blocks of the host allocator and the host heaps taken and
  not given back (the stand-in host counts every block).
- **Bad frees, overruns, stray writes**: frees of blocks that are unknown,
  already freed or of another heap; writes past the end of a block (guard
  bytes); and, for bad input, bytes of the host's memory changed where the
  module may not write.
- **Crashes**: processes that ended other than planned. A test that crashes
  itself leaves no figures and shows above as "did not run to its end".

## How it is measured

- **Allocation faults**: the stand-in host fails the Nth call of its allocator
  (or heap), for N from 1 until a play of the session meets no failure. The
  trace expected after each failure is derived from the play without faults:
  a context that cannot be had costs its request (held back, the request block
  untouched), a writer that cannot be had costs its connection's trace, and
  every other allocation has a fallback that leaves the same bytes.
- **I/O faults**: the module's `WriteFile` and `CreateFileA` imports are
  patched; the file's content after each play must be exactly the pieces not
  refused, after what the file held before, and the first piece after a
  refused one that would go on the line written last must stand on a line it
  reopens (the request's heading, as `docs/shared-trace-files.md` gives it).
  Writes cut short: a short session whose statement holds characters of the
  code page (in 932 double-byte ones, one with a trail byte of 0x5C) has each
  of its writes, before and after the driver call, refused whole, and taken
  at every size from 1 byte to all but one, with the rest then written, with
  the rest then refused, and with an error in the same call (as Wine answers
  on a full disk: part of the bytes, then error 112). The rest of a cut write
  must follow it; refused bytes are missing whole from where the system
  stopped, and the next piece opens its own line, so a double-byte character
  the system cut in half is followed by CR LF, which no code page takes for a
  trail byte.
- **Host faults**: a host that survives an access violation in the module (a
  structured handler around its database calls). Texts longer than the
  output buffer end at the last byte of their committed memory without a
  terminator; the test's vectored handler counts, at the fault, the module's
  locks the thread holds (through the module's lock imports), then commits the
  next page so the text ends there. A fault that found a lock held would leave
  every other connection of the process waiting for ever, and counts as a
  crash.
- **Driver faults**: the sample driver's scripted answers; for the ending
  process, a child process plays the session and the parent compares the file
  with everything the session writes before the driver's call. With the
  trace buffered (`BUFFER` 64), the child's driver writes to an address that
  is not mapped, and the child's own last handler of unhandled exceptions
  ends the process at once with `TerminateProcess`, so only what the
  module's exception handler wrote before it reaches the file (and the exit
  code shows the exception reached the host); or the driver calls
  `ExitProcess`.
- **Load**: each connection first plays its requests alone, with every write
  recorded; under load the file must be an interleaving of those pieces, and
  every piece must stand on its own connection's lines: a piece that goes on
  the line written last (a timing) follows its own connection's piece there,
  or, where another connection's piece came between, stands on the line it
  reopens. The file is then read line by line, apart from the pieces: each
  line belongs to one connection and holds at most one timing, its own, the
  label of its own request and the texts of its own; an error line follows
  its own request's empty line. Each connection has a clock of its own, so
  its timings are its own; in the second row the sample driver yields in
  the middle of every request, so that the others write while it waits. The
  rows with `BUFFER=64` play the same way with the connections' outputs
  going into the file's shared 64 KiB buffer (the pieces recorded alone
  without it). In
  the third, one connection's trace file stalls: its thread's first write
  waits on an event (through the module's `WriteFile` import), and the other
  connections, each with a file of its own, must play all their requests
  before the stalled write is let go; the test waits for them by events, and
  a generous bound (two minutes) only keeps a module that holds them from
  hanging the suite, counted as a crash. The three
  processes run only where the system appends atomically across processes; a
  probe decides, and under Wine 8 it does not (append-only handles are
  emulated by a size query and a write at that offset), so that row is
  skipped with that reason.
- **Soak**: handles are counted two ways. `GetProcessHandleCount` under
  Wine 8 answers 0 whatever the process holds, so the test also walks the
  handle values 4 to 0x4000 with `GetHandleInformation`, which counts what the
  process holds (the test checks that the walk sees one more handle while it
  holds an event open). Memory is the committed private memory of a
  `VirtualQuery` walk; `GetProcessMemoryInfo` under Wine 8 reports a working
  set and a pagefile usage but a private usage of 0, so those are recorded
  beside it only. Both are taken after the first 1,000 cycles and at the end,
  and must be equal. Connections whose driver cannot be bound are soaked for a
  fiftieth of the cycles, since a failed module load is slow under Wine.
- **Bad input**: requests come from a fixed seed. Each text field in turn
  gets every length from 0 to 300, from 1000 to 1050, from 4040 to 4094 (the
  module's output buffer holds 4096 bytes), each power of two from 2 KiB to
  64 KiB and its neighbours, and
  a dozen lengths between drawn from the seed; a text held inside a record
  gets every length up to its room and one that fills the room without a
  terminator. Every text and record is placed at the end of its own
  committed pages, the next page reserved only, so that a read one byte past a
  terminator or a record ends the program (it then names the request it was
  on). Fields a command does not read hold addresses in the first 64 KiB,
  which fault when touched. After each request the host's memory is compared
  byte for byte with a copy taken before, allowing only the context slot, the
  upper-cased driver part of the DBMS name on a connection's first request,
  the cursors of the lists a walk leaves, and 999, -1 and the message when no
  driver can be bound; the driver answers without touching the block, and what
  it received is compared with what the host built. Host texts that the trace
  shows whole must be in it whole; texts held inside a record must be followed
  there by what may follow them, so that a read past their room shows.

## Longer runs

- `QX_SOAK_CYCLES=1000000` runs the soak for a million cycles (100,000 by
  default).
- `QX_LOAD_REQUESTS=200000` gives each connection of the load tests that many
  requests (20,000 by default).
- `QX_LOAD_IGNORE_PROBE=1` runs the three-process load even where the probe
  says the system does not append atomically across processes; under Wine 8 it
  then shows the pieces that the processes write over each other.

For example: `cd build && QX_SOAK_CYCLES=1000000 ctest -R soak_tests`.
EOF
} > "$page"
exit "$status"
