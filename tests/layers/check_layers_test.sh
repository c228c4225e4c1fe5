#!/usr/bin/env bash
# The layer check on a copy of the tree: it passes as the tree stands, and it fails on an
# upward include (a core library including a window) and on a folder the table does not list,
# naming each offending line.
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/README.md" "$src/platform" "$src/common" "$src/editor" "$src/hub" "$src/cam" "$tmp/"
check() { python3 "$src/scripts/check-layers" "$tmp"; }

check || { echo "FAIL: the tree as it stands does not pass"; exit 1; }

sed -i '1a #include "hub/app/TamselHubDlg.h"' "$tmp/hub/server/UploadServer.cpp"
mkdir "$tmp/cam/extra" && touch "$tmp/cam/extra/Extra.h"
set +e
out=$(check 2>/dev/null)
rc=$?
set -e
[ "$rc" -ne 0 ] || { echo "FAIL: an upward include passed"; exit 1; }
grep -qxF 'hub/server/UploadServer.cpp:2: hub/app/TamselHubDlg.h' <<<"$out" || { echo "FAIL: got: $out"; exit 1; }
grep -qxF "cam/extra/: folder not in the README's layer table" <<<"$out" || { echo "FAIL: got: $out"; exit 1; }
[ "$(wc -l <<<"$out")" -eq 2 ] || { echo "FAIL: more than the two planted faults: $out"; exit 1; }
echo "PASS"
