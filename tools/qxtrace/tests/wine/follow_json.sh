#!/usr/bin/env bash
# qxtrace.exe --follow without a terminal, under Wine: JSON lines while the
# trace grows, then is truncated and written again, and at Ctrl-C (the
# console's, which Wine makes of SIGINT) the report of everything read as
# the last line, with exit code 0; and a file that does not exist yet,
# waited for.
# Arguments: EMULATOR PROGRAM TRACE FOLDER
set -euo pipefail
emulator="$1"
program="$2"
trace="$3"
folder="$4"
rm -rf "$folder"
mkdir -p "$folder"
followed="$folder/followed.trace"
out="$folder/follow.jsonl"
cp "$trace" "$followed"

# Waits for a minute at most until the last whole line of the output says `$1`.
wait_for() {
  for _ in $(seq 600); do
    if [ -s "$out" ] && grep -q -- "$1" <(head -n "$(wc -l < "$out")" "$out" | tail -n 1); then return 0; fi
    sleep 0.1
  done
  echo "follow_json: no line says $1; the output:" >&2
  cat "$out" >&2
  return 1
}

# Output to a file, not a pipe: a Wine service started by the program would
# inherit a pipe and keep it open.
"$emulator" "$program" --follow "$followed" > "$out" 2> "$folder/follow.err" &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true' EXIT

wait_for '"bytes":6177,'
commits=""
for _ in $(seq 30); do commits+=$'\r\n(3012c000): COMMIT: (1.000 MilliSeconds)'; done
printf '%s' "$commits" >> "$followed"
grown=$(stat -c %s "$followed")
wait_for "\"bytes\":$grown,"
printf '(3012c000): COMMIT: (2.000 MilliSeconds)\r\n%.0s' 1 2 3 > "$followed"
# The bytes of both readings.
wait_for "\"readings\":2,\"restarted\":[a-z]*,\"bytes\":$((grown + 126)),"

kill -INT $pid
status=0
wait $pid || status=$?
trap - EXIT
[ "$status" -eq 0 ] || { echo "follow_json: exit code $status" >&2; cat "$folder/follow.err" >&2; exit 1; }
# Every line an interval's, numbered in turn, but the last.
lines=$(wc -l < "$out")
for n in $(seq $((lines - 1))); do
  sed -n "${n}p" "$out" | grep -q "^{\"interval\":$n,\"file\":" || { echo "follow_json: line $n" >&2; exit 1; }
done
# The report of both readings: the fixture's 51 requests and 30 commits, then 3.
tail -n 1 "$out" | grep -q '^{"report":{"summary":{"files":2,"lines":[0-9]*,"requests":84,"connections":5,"errors":6,"total_ms":37.848,' \
  || { echo "follow_json: the report is not of everything read:" >&2; tail -n 1 "$out" | cut -c1-300 >&2; exit 1; }

# A file that does not exist yet: waited for, saying so, then read.
later="$folder/later.trace"
"$emulator" "$program" --follow --intervals 4 "$later" > "$folder/later.jsonl" 2> "$folder/later.err" &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  grep -q "does not exist yet: waiting for it to be created" "$folder/later.err" && break
  sleep 0.1
done
cp "$trace" "$later"
status=0
wait $pid || status=$?
trap - EXIT
[ "$status" -eq 0 ] || { echo "follow_json: waiting: exit code $status" >&2; cat "$folder/later.err" >&2; exit 1; }
tail -n 1 "$folder/later.jsonl" | grep -q '^{"report":{"summary":{"files":1,"lines":133,"requests":51,' \
  || { echo "follow_json: the file waited for was not read:" >&2; cat "$folder/later.err" >&2; exit 1; }
