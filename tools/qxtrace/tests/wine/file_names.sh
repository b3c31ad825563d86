#!/usr/bin/env bash
# qxtrace.exe under Wine with file names outside the ANSI code page (Greek,
# Japanese) and inside it (café): each opens, as input and as output, two
# names that differ only in such a letter stay two files, and every report
# and message writes the names in UTF-8.
# Arguments: EMULATOR PROGRAM GOLDEN FOLDER
set -euo pipefail
emulator="$1"
program="$2"
golden="$3"
folder="$4"
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"

fail() {
  echo "file_names: $1" >&2
  exit 1
}
# Runs the program with the arguments into out.txt and err.txt; output to
# files, not a pipe: a Wine service started by the program would inherit a
# pipe and keep it open.
run() {
  status=0
  "$emulator" "$program" "$@" > out.txt 2> err.txt || status=$?
  tr -d '\r' < err.txt > err.lf
}
expect_in() {
  grep -qF -- "$2" "$1" || { echo "file_names: $1 does not hold: $2; it holds:" >&2; head -c 3000 "$1" >&2; exit 1; }
}

cp "$golden/module_session.trace" 'αβγ.trace'
printf '(3012c000): COMMIT: (1.000 MilliSeconds)\r\n%.0s' 1 2 3 > 'αβδ.trace'
cp "$golden/module_session.trace" 'café.trace'
gzip -c "$golden/module_session.trace" > '日本語.trace.gz'

# Two names that differ only in a letter outside the code page: two files,
# the fixture's 51 requests and 3 commits, read in pieces (-j 2) and on
# one thread; a connection's place names its file.
for threads in 1 2; do
  run -q -j "$threads" 'αβγ.trace' 'αβδ.trace'
  [ "$status" -eq 0 ] || fail "-j $threads: exit code $status: $(cat err.lf)"
  expect_in out.txt '  Files                       2'
  expect_in out.txt '  Requests                   54'
  expect_in out.txt '  3012c000                       3          3.000   αβδ.trace:1'
  expect_in out.txt '  3012ab40  TRACE SAMPLE        30          1.260   αβγ.trace:5'
done

# A name inside the code page, and a compressed one outside it.
run -q 'café.trace' '日本語.trace.gz'
[ "$status" -eq 0 ] || fail "café: exit code $status: $(cat err.lf)"
expect_in out.txt '  Requests                  102'
expect_in out.txt 'Example, line café.trace:18, 0.294 ms:'
expect_in out.txt '  3012ab40  TRACE SAMPLE        30          1.260   日本語.trace.gz:5'

# Output files by such names: the page and the JSON lines.
run -q --html 'σελίδα.html' --jsonl 'γραμμές.jsonl' 'αβγ.trace' 'café.trace'
[ "$status" -eq 0 ] || fail "outputs: exit code $status: $(cat err.lf)"
[ -s 'σελίδα.html' ] || fail "no page σελίδα.html"
[ -s 'γραμμές.jsonl' ] || fail "no γραμμές.jsonl"
expect_in 'σελίδα.html' '<ul class="inputs"><li><code>αβγ.trace</code></li><li><code>café.trace</code></li></ul>'
expect_in 'γραμμές.jsonl' '{"file":"αβγ.trace","line":5,'
expect_in 'γραμμές.jsonl' '{"file":"café.trace","line":5,'

# diff and --follow take such names too.
run diff 'αβγ.trace' 'αβδ.trace'
[ "$status" -eq 0 ] || fail "diff: exit code $status: $(cat err.lf)"
expect_in out.txt 'Before  αβγ.trace'
expect_in out.txt 'After   αβδ.trace'
run --follow --intervals 1 'αβγ.trace'
[ "$status" -eq 0 ] || fail "--follow: exit code $status: $(cat err.lf)"
expect_in out.txt '{"interval":1,"file":"αβγ.trace","readings":1,"restarted":false,"bytes":6177,'

# A name that names nothing is named as it was given.
run -q 'αβε.trace'
[ "$status" -eq 1 ] || fail "a missing file: exit code $status"
[ "$(cat err.lf)" = 'qxtrace: αβε.trace: No such file or directory' ] || fail "a missing file: $(cat err.lf)"
