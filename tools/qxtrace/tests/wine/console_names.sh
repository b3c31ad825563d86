#!/usr/bin/env bash
# qxtrace.exe under Wine with its output on a console, where a person reads
# it: a terminal of tmux, which Wine makes the program's console. Names
# outside the ANSI code page (Greek) and inside it (café) show as they are
# spelt, in the report and in a message, not as the console's code page
# reads their UTF-8 bytes.
# Arguments: EMULATOR PROGRAM GOLDEN FOLDER
set -euo pipefail
emulator="$1"
program="$2"
golden="$3"
folder="$4"
rm -rf "$folder"
mkdir -p "$folder"
cp "$golden/module_session.trace" "$folder/αβγ.trace"
cp "$golden/module_session.trace" "$folder/café.trace"
# A socket's path has room for about a hundred bytes: a folder of its own in /tmp.
sockets="$(mktemp -d /tmp/qxtrace-tmux-XXXXXX)"
tmux=(env -u TMUX tmux -S "$sockets/socket")
trap '"${tmux[@]}" kill-server 2>/dev/null || true; rm -rf "$sockets"' EXIT
"${tmux[@]}" new-session -d -x 120 -y 50 \
  "cd '$folder' && $emulator '$program' -q 'αβε.trace'; $emulator '$program' -q --top 2 'αβγ.trace' 'café.trace'; echo console-done; sleep 600"
screen=""
for _ in $(seq 600); do
  screen="$("${tmux[@]}" capture-pane -p -S - -t 0)"
  grep -q '^console-done' <<< "$screen" && break
  sleep 0.1
done
for expected in 'qxtrace: αβε.trace: No such file or directory' \
  '  3012ab40  TRACE SAMPLE        30          1.260   αβγ.trace:5' \
  '  3012ab40  TRACE SAMPLE        30          1.260  café.trace:5'; do
  grep -qxF -- "$expected" <<< "$screen" || {
    echo "console_names: the console does not show: $expected; it shows:" >&2
    echo "$screen" >&2
    exit 1
  }
done
