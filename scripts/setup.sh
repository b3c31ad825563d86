#!/usr/bin/env bash
# Installs what the cross build and its tests need on a Debian machine, and
# nothing that is already there: the 32-bit architecture, the MinGW-w64 i686
# compilers, Wine with 32-bit support, CMake and the test framework's sources;
# the 32-bit unixODBC and SQLite ODBC driver that the ODBC driver runs on; the
# PostgreSQL server (with pg_stat_statements) and its 32-bit ODBC driver, for
# the tests against a server (the driver's 32-bit libpq must be the version of
# the 64-bit one, so apt may upgrade the server's packages with it), and
# python3 for the test that checks qxtrace by the server's own statistics; and
# for qxtrace the native compiler and its libraries, and chromium for the
# browser test of its page and tmux for the terminal test of its live view.
# Packages named as arguments (a benchmark's peers) are installed with them.
set -euo pipefail

packages=(g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686 wine wine32:i386 cmake googletest make
  libodbc2:i386 libsqliteodbc:i386 postgresql odbc-postgresql:i386 python3
  g++ libcli11-dev libfmt-dev nlohmann-json3-dev libxxhash-dev zlib1g-dev libz-mingw-w64-dev
  chromium tmux "$@")
# The browser test of qxtrace's page also needs node and npm; a node that
# brings its own npm (and conflicts with the distribution's) stays.
command -v npm >/dev/null || packages+=(nodejs npm)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
# Another run may hold apt's lock for a while (several trees set up at once).
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  --no-install-recommends "${missing[@]}" >/dev/null
