#!/usr/bin/env bash
# unpack_test.sh ROOT BUILD WINE_RUN
# Makes the release archive from this build's binaries twice, checks that the
# two are the same bytes, unpacks it into an empty folder and, under Wine,
# runs the report tool and a traced session against the DLL of that folder.
set -euo pipefail
root="$1" build="$2" wine_run="$3"
version="$(head -n 1 "$root/VERSION")"
name="qxtrace-$version-win32"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "release test: $*" >&2; exit 1; }

QX_PACKAGE_BUILD="$build" "$root/scripts/package.sh" "$work/first" >/dev/null
QX_PACKAGE_BUILD="$build" "$root/scripts/package.sh" "$work/second" >/dev/null
archive="$work/first/$name.zip"
[ -f "$archive" ] || fail "no $name.zip"
cmp -s "$archive" "$work/second/$name.zip" || fail "two archives of one commit differ"

mkdir "$work/unpacked"
python3 -m zipfile -e "$archive" "$work/unpacked"
folder="$work/unpacked/$name"
for file in QXTRC90.dll qxtrace.exe README.md CHANGELOG.md SHA256SUMS docs/performance.md \
  tools/qxtrace/README.md; do
  [ -f "$folder/$file" ] || fail "$file missing from the archive"
done
# Nothing in the archive but its one folder.
[ "$(ls "$work/unpacked")" = "$name" ] || fail "the archive holds more than $name/"
(cd "$folder" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
# Every change that lands moves the version: the changelog's newest section
# is this version's, dated, and there is no section of unreleased changes.
newest="$(grep -m 1 '^## \[' "$folder/CHANGELOG.md" || true)"
[[ "$newest" =~ ^"## [$version] - "[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] ||
  fail "the changelog's newest section is '$newest', not $version's with its date"
for binary in QXTRC90.dll qxtrace.exe; do
  headers="$(i686-w64-mingw32-objdump -p "$folder/$binary")"
  grep -q "^Time/Date.*1970" <<<"$headers" || fail "$binary carries a time stamp"
done
resources="$(i686-w64-mingw32-windres -i "$folder/QXTRC90.dll" -O rc)"
grep -q "\"FileVersion\", \"$version\"" <<<"$resources" || fail "the DLL's version resource is not $version"

# The stand-ins a user's host and driver stand for, beside the archive's DLL:
# the session player loads the module from its own folder.
cp "$build/bin/QXVM90.dll" "$build/bin/QXSAM90.dll" "$build/bin/qxplay.exe" "$folder/"
cd "$folder"
said="$("$wine_run" qxtrace.exe --version | tr -d '\r')"
[ "$said" = "qxtrace $version" ] || fail "qxtrace.exe --version says '$said'"
"$wine_run" qxplay.exe --fixed-clock --ignore-win-ini --trace session.log \
  "$(winepath -w "$root/standins/session_player/sessions/sample.session")" >/dev/null 2>&1 ||
  fail "the traced session did not play"
grep -q "CONNECT TO TRACE SAMPLE:" session.log || fail "the trace has no connect line"
report="$("$wine_run" qxtrace.exe --json session.log | tr -d '\r')"
python3 -c '
import json, sys
summary = json.loads(sys.argv[1])["summary"]
assert summary["requests"] > 0 and summary["connections"] >= 1 and summary["unparsed_lines"] == 0, summary
' "$report" || fail "qxtrace.exe did not read the session's trace"
echo "release test: $name.zip ($(stat -c %s "$archive") bytes) unpacks and runs"
