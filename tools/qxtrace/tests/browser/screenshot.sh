#!/usr/bin/env bash
# Makes docs/qxtrace-page.png: the page of a small workload of the
# benchmark's generator (2,500 statement executions on 48 connections), as
# a desktop browser shows its top. Needs the native build and the browser
# test's packages (ctest --test-dir build/native installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/../../../.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
data="$build/page-screenshot"
mkdir -p "$data"
g++ -O2 -std=c++17 -o "$data/generate_workload" "$root/bench/qxtrace/generate_workload.cpp"
"$data/generate_workload" 2500 "$data" >/dev/null
QXTRACE_PROGRAM="$build/native/bin/qxtrace" QXTRACE_BROWSER_PACKAGES="$build/native/browser-packages" \
  node "$root/tools/qxtrace/tests/browser/screenshot.mjs" "$data/workload.trace" "$root/docs/qxtrace-page.png" 1640
