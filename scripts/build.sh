#!/usr/bin/env bash
# Configures and builds everything (module, stand-ins, tests) into ./build,
# or into the folder named by QX_BUILD_DIR; qxtrace also natively, into its
# folder native/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >/dev/null
# qxtrace for this machine, with its tests.
if [ ! -f "$build/native/CMakeCache.txt" ]; then
  cmake -S "$root/tools/qxtrace" -B "$build/native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build/native" -j "$(nproc)" >/dev/null
