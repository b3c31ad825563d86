#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test through
# Wine. Leaves no wineserver running.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-session.sh"
cd "${QX_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
ctest --test-dir native --output-on-failure -j "$(nproc)" "$@"
