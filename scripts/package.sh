#!/usr/bin/env bash
# Makes the release archive qxtrace-<version>-win32.zip: the module, the
# report tool for Windows, the README and the tool's README, the docs, the
# changelog and the SHA256SUMS of those files.
#
#   scripts/package.sh [OUTPUT_FOLDER]      (default: dist/)
#
# Builds in release mode into build-release/ (no tests), unless
# QX_PACKAGE_BUILD names a build folder whose bin/ already holds the
# binaries. The archive is reproducible: the same commit gives the same
# bytes, whatever the folder or the hour (fixed order, times and modes; the
# binaries carry no link time stamp and no build path).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
version="$(head -n 1 "$root/VERSION")"
out="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"
name="qxtrace-$version-win32"

build="${QX_PACKAGE_BUILD:-}"
if [ -z "$build" ]; then
  "$root/scripts/setup.sh"
  build="$root/build-release"
  (cd "$root" && cmake --preset release >/dev/null)
  cmake --build "$build" -j "$(nproc)" --target QXTRC90 qxtrace >/dev/null
fi

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
folder="$stage/$name"
mkdir -p "$folder"
cp "$build/bin/QXTRC90.dll" "$build/bin/qxtrace.exe" "$folder/"
# A user's copy needs no symbol table; the build keeps its own for profiling.
strip="$(command -v i686-w64-mingw32-strip || command -v strip)"
# The tool stamps the hour into a file it rewrites unless told a fixed one.
SOURCE_DATE_EPOCH=0 "$strip" --strip-unneeded "$folder/QXTRC90.dll" "$folder/qxtrace.exe"
cp "$root/README.md" "$root/CHANGELOG.md" "$folder/"
# The report tool's own README (its options, schemas and queries), at the
# path the README names, so its links work in the archive as in the sources.
mkdir -p "$folder/tools/qxtrace"
cp "$root/tools/qxtrace/README.md" "$folder/tools/qxtrace/"
# The docs as committed: what a user reads, with the report page's picture.
docs_files() {
  git -C "$root" ls-files -z docs 2>/dev/null || (cd "$root" && find docs -type f -print0)
}
docs_files | while IFS= read -r -d '' file; do
  mkdir -p "$folder/$(dirname "$file")"
  cp "$root/$file" "$folder/$file"
done
(cd "$folder" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum > SHA256SUMS)

# The time stamp of every entry: the commit's own time, so a rebuild of the
# same commit gives the same archive.
stamp="$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1767225600)"
python3 - "$stage" "$name" "$out/$name.zip" "$stamp" <<'EOF'
import os, sys, time, zipfile
stage, name, archive, stamp = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
when = time.gmtime(max(stamp, 315532800))[:6]  # zip times start in 1980
paths = []
for folder, _, files in os.walk(os.path.join(stage, name)):
    for file in files:
        paths.append(os.path.relpath(os.path.join(folder, file), stage).replace(os.sep, "/"))
with zipfile.ZipFile(archive + ".part", "w") as zip_file:
    for path in sorted(paths):
        entry = zipfile.ZipInfo(path, when)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o100644 << 16
        entry.create_system = 3
        with open(os.path.join(stage, path), "rb") as source:
            zip_file.writestr(entry, source.read(), compresslevel=9)
os.replace(archive + ".part", archive)
EOF
echo "$out/$name.zip"
