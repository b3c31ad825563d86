#!/usr/bin/env bash
# Sets up what is missing, builds everything, plays the sample session
# through the module against the sample driver and prints the trace.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-session.sh"
build="${QX_BUILD_DIR:-$root/build}"
trace="$build/sample-session.log"
rm -f "$trace"
wine "$build/bin/qxplay.exe" --trace "$(winepath -w "$trace")" "$(winepath -w "$root/standins/session_player/sessions/sample.session")"
cat "$trace"
echo
# The answers the trace holds: qxtrace's report of it.
echo
"$build/native/bin/qxtrace" "$trace"
