#!/usr/bin/env bash
# Sourced by the run scripts: makes the build tree's Wine prefix and keeps
# its wineserver up while the caller runs, stopping it on exit.
build="${QX_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
fi
# A server may already run for this prefix (wineboot starts one): keep it up.
wineserver -p 2>/dev/null || true
# Start the prefix's own services now, with their output going nowhere: a
# service started by the first test would inherit that test's output and keep
# whoever reads it waiting.
wineboot >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
