#!/usr/bin/env bash
# Configures and builds everything (module, stand-ins, tests) into ./build,
# or into the folder named by QX_BUILD_DIR; qxtrace also natively, into its
# folder native/. The configurations are the presets of CMakePresets.json
# (cross) and tools/qxtrace/CMakePresets.json (native); with
# QX_WARNINGS_AS_ERRORS=1, as CI builds, their -ci forms, in which every
# warning of the project's own code is an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
ci=""
[ "${QX_WARNINGS_AS_ERRORS:-0}" = 1 ] && ci="-ci"
(cd "$root" && cmake --preset "cross$ci" -B "$build" >/dev/null)
cmake --build "$build" -j "$(nproc)" >/dev/null
# qxtrace for this machine, with its tests.
(cd "$root/tools/qxtrace" && cmake --preset "native$ci" -B "$build/native" >/dev/null)
cmake --build "$build/native" -j "$(nproc)" >/dev/null
