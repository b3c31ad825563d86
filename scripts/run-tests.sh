#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test through
# Wine. Both test trees run and report before the script fails, so a
# failure in one never hides the other's results. The tests against a
# database server start the build tree's own PostgreSQL cluster (a fixture of
# the cross tree's tests) and each make a database of their own on it.
# Leaves no wineserver and no server running, however the run ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-session.sh"
stop_servers() {
  bash "$root/scripts/postgres-stop.sh" || true
  wineserver -k >/dev/null 2>&1 || true
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
cd "${QX_BUILD_DIR:-$root/build}"
status=0
failed=""
echo "run-tests: the Windows tree (the module, the stand-ins and qxtrace.exe, under Wine): $PWD"
ctest --output-on-failure -j "$(nproc)" "$@" || { status=$?; failed="the Windows tree"; }
echo "run-tests: the native tree (qxtrace for this machine): $PWD/native"
ctest --test-dir native --output-on-failure -j "$(nproc)" "$@" || { status=$?; failed="${failed:+$failed and }the native tree"; }
if [ "$status" -ne 0 ]; then
  echo "run-tests: failed in $failed (see above)" >&2
fi
exit "$status"
