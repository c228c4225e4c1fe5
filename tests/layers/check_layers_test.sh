#!/usr/bin/env bash
# The layer check on a copy of the tree: it passes as the tree stands, and it fails on an
# upward include (a core library including a window), on a folder the table does not list and
# on headers that declare names outside their area's namespace, naming each offending line.
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/README.md" "$src/platform" "$src/common" "$src/editor" "$src/hub" "$src/cam" "$tmp/"
check() { python3 "$src/scripts/check-layers" "$tmp"; }

check || { echo "FAIL: the tree as it stands does not pass"; exit 1; }

sed -i '1a #include "hub/app/TamselHubDlg.h"' "$tmp/hub/server/UploadServer.cpp"
mkdir "$tmp/cam/extra" && touch "$tmp/cam/extra/Extra.h"
# A hub header in the namespace of the layer below it, one with a sub-namespace of another area,
# and a camera header with a function outside any namespace (after a forward declaration, which
# is allowed, as is the forward-declaring block of another area's namespace).
printf '#pragma once\nnamespace tamsel {\nstruct Planted {};\n}\n' >"$tmp/hub/server/Planted.h"
printf '#pragma once\nnamespace tamsel::cam::hub {\nint planted();\n}\n' >"$tmp/hub/core/Planted.h"
printf '#pragma once\nclass QWidget;\nnamespace tamsel::net {\nclass UdpSocket;\n}\nint loose(QWidget*);\nnamespace tamsel::cam {\nint planted();\n}\n' \
    >"$tmp/cam/link/Planted.h"
expected=(
  'hub/server/UploadServer.cpp:2: hub/app/TamselHubDlg.h'
  "cam/extra/: folder not in the README's layer table"
  'hub/server/Planted.h:2: namespace tamsel is not tamsel::hub'
  'hub/core/Planted.h:2: namespace tamsel::cam::hub is not tamsel::hub'
  'cam/link/Planted.h:6: declared outside namespace tamsel::cam'
)
set +e
out=$(check 2>/dev/null)
rc=$?
set -e
[ "$rc" -ne 0 ] || { echo "FAIL: the planted faults passed"; exit 1; }
for line in "${expected[@]}"; do
  grep -qxF "$line" <<<"$out" || { echo "FAIL: no '$line' in: $out"; exit 1; }
done
[ "$(wc -l <<<"$out")" -eq "${#expected[@]}" ] || { echo "FAIL: more than the planted faults: $out"; exit 1; }
echo "PASS"
