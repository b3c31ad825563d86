#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test through
# Wine. Both test trees run and report before the script fails, so a
# failure in one never hides the other's results. Leaves no wineserver
# running.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-session.sh"
cd "${QX_BUILD_DIR:-$root/build}"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
ctest --test-dir native --output-on-failure -j "$(nproc)" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-tests: a test tree failed (see above)" >&2
fi
exit "$status"
