#!/usr/bin/env bash
# The layer check on a copy of the tree: it passes as the tree stands, and it fails on each kind
# of planted fault, naming each offending place: upward includes (quoted, relative, in angle
# brackets, bare through an include folder, and #include_next), Qt Widgets headers in core
# folders (also through #include_next), a table whose core row may use a UI row, a folder the
# table does not list, headers that declare names outside their area's namespace, and what CMake
# builds against the table: links, however the CMake files spell them (by name, through a
# variable, an alias, a generator expression or an interface library, imported or not, defined
# elsewhere); sources; include folders, also through compile options; headers included into every
# source or precompiled; Qt modules with widgets handed on; targets the table does not name; and
# test programs of core libraries that link a UI library or Qt Widgets.
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# What CMake needs to configure the tree, which the check does (in build/layers of the copy).
cp -r "$src/README.md" "$src/CMakeLists.txt" "$src/cmake" "$src/platform" "$src/common" "$src/editor" "$src/hub" \
    "$src/cam" "$src/tests" "$tmp/"
check() { python3 "$src/scripts/check-layers" "$tmp"; }
# plant FILE LINE...: appends the lines to FILE and prints the number of the first.
plant() { local file=$1; shift; echo $(( $(wc -l <"$file") + 1 )); printf '%s\n' "$@" >>"$file"; }

check || { echo "FAIL: the tree as it stands does not pass"; exit 1; }

# Qt PrintSupport linked publicly by the printing folder: the core library that links it compiles
# against Qt PrintSupport and Qt Widgets, though it links neither itself.
sed -i.orig 's/PUBLIC tamsel_hub_sharing Qt6::Gui PRIVATE Qt6::PrintSupport/PUBLIC tamsel_hub_sharing Qt6::Gui Qt6::PrintSupport PRIVATE/' \
    "$tmp/hub/CMakeLists.txt"
service=$(grep -nF 'tamsel_library(tamsel_hub_service ' "$tmp/hub/CMakeLists.txt" | cut -d: -f1)
want="hub/CMakeLists.txt:$service: tamsel_hub_service compiles against Qt PrintSupport in a core folder
hub/CMakeLists.txt:$service: tamsel_hub_service compiles against Qt Widgets in a core folder"
out=$(check 2>/dev/null) && { echo "FAIL: Qt PrintSupport handed on passed"; exit 1; }
[ "$out" = "$want" ] || { echo "FAIL: Qt PrintSupport handed on: $out"; exit 1; }
mv "$tmp/hub/CMakeLists.txt.orig" "$tmp/hub/CMakeLists.txt"

sed -i '1a #include "hub/app/TamselHubDlg.h"' "$tmp/hub/server/UploadServer.cpp"
# The same upward include in angle brackets (the tree's root is on every include path), after
# one that the table allows.
printf '#include <hub/core/HubSettings.h>\n#include <hub/app/TamselHubDlg.h>\n' >"$tmp/hub/server/PlantedAngle.cpp"
mkdir "$tmp/cam/extra" && touch "$tmp/cam/extra/Extra.h" "$tmp/cam/extra/Extra.cpp" "$tmp/cam/extra/main.cpp"
# Relative includes are the files they name: one of the folder below passes, one of the folder above does not.
printf '#include "../core/HubSettings.h"\n#include "../app/TamselHubDlg.h"\n' >"$tmp/hub/server/PlantedRelative.cpp"
# A bare include found through an include folder above (planted in cam/CMakeLists.txt below).
printf '#include "TamselCamDlg.h"\n' >"$tmp/cam/link/PlantedBare.cpp"
# The same through #include_next, and a bare include found through a compile option's -I (planted
# in editor/CMakeLists.txt below).
printf '#include_next <hub/app/TamselHubDlg.h>\n' >"$tmp/hub/sharing/PlantedNext.cpp"
printf '#include "LocalSyncDialog.h"\n' >"$tmp/editor/create/PlantedOption.cpp"
# A hub header in the namespace of the layer below it, one with a sub-namespace of another area,
# and a camera header with a function outside any namespace (after a forward declaration, which
# is allowed, as is the forward-declaring block of another area's namespace).
printf '#pragma once\nnamespace tamsel {\nstruct Planted {};\n}\n' >"$tmp/hub/server/Planted.h"
printf '#pragma once\nnamespace tamsel::cam::hub {\nint planted();\n}\n' >"$tmp/hub/core/Planted.h"
printf '#pragma once\nclass QWidget;\nnamespace tamsel::net {\nclass UdpSocket;\n}\nint loose(QWidget*);\nnamespace tamsel::cam {\nint planted();\n}\n' \
    >"$tmp/cam/link/Planted.h"
expected=(
  'hub/server/UploadServer.cpp:2: hub/app/TamselHubDlg.h'
  'hub/server/PlantedAngle.cpp:2: hub/app/TamselHubDlg.h'
  'hub/server/PlantedRelative.cpp:2: ../app/TamselHubDlg.h (hub/app/TamselHubDlg.h)'
  'cam/link/PlantedBare.cpp:1: TamselCamDlg.h (cam/app/TamselCamDlg.h)'
  'hub/sharing/PlantedNext.cpp:1: hub/app/TamselHubDlg.h'
  'editor/create/PlantedOption.cpp:1: LocalSyncDialog.h (editor/syncui/LocalSyncDialog.h)'
  "cam/extra/: folder not in the README's layer table"
  'hub/server/Planted.h:2: namespace tamsel is not tamsel::hub'
  'hub/core/Planted.h:2: namespace tamsel::cam::hub is not tamsel::hub'
  'cam/link/Planted.h:6: declared outside namespace tamsel::cam'
)

# Qt headers, one planted source each: folder | include line | what the check says, - for nothing.
qt_cases=(
  'hub/core|#include <QDialog>|QDialog: Qt Widgets header in a core folder'
  'common|#include <QtWidgets/QWidget>|QtWidgets/QWidget: Qt Widgets header in a core folder'
  'cam/link|#include "QApplication"|QApplication: Qt Widgets header in a core folder'
  'editor/sync|#include <QSvgWidget>|QSvgWidget: Qt SvgWidgets header in a core folder'
  'hub/sharing|#include <QPrinter>|QPrinter: Qt PrintSupport header in a core folder'
  'hub/print|#include <QPrintDialog>|QPrintDialog: Qt PrintSupport widget header in a core folder'
  'hub/print|#include <QtPrintSupport>|QtPrintSupport: Qt PrintSupport widget header in a core folder'
  'hub/print|#include <QPrinterInfo>|-'
  'hub/core|#include_next <QDialog>|QDialog: Qt Widgets header in a core folder'
  'hub/print|#include_next <QPrinterInfo>|-'
  'hub/core|#include <QImage>|-'
  'editor/pages|#include <QDialog>|-'
)
for i in "${!qt_cases[@]}"; do
  IFS='|' read -r folder include said <<<"${qt_cases[$i]}"
  echo "$include" >"$tmp/$folder/PlantedQt$i.cpp"
  [ "$said" = - ] || expected+=("$folder/PlantedQt$i.cpp:1: $said")
done

# What CMake builds against the table: a library above, linked by name and through a variable, a
# library outside the table, Qt Widgets and Qt PrintSupport in core libraries, also through an
# interface library defined elsewhere and by its library's name; a source and an include folder of a folder above; a library
# and a program the table does not name.
hub=$(plant "$tmp/hub/CMakeLists.txt" \
  'target_link_libraries(tamsel_hub_server PRIVATE tamsel_hub_app)' \
  'target_link_libraries(tamsel_hub_core PUBLIC Qt6::Widgets)' \
  'target_link_libraries(tamsel_hub_sharing PRIVATE Qt6::PrintSupport tamsel_test_support)' \
  'add_library(tamsel_hub_helpers STATIC core/HubLogic.cpp)' \
  'set(_ui tamsel_hub_app)' \
  'target_link_libraries(tamsel_hub_text PRIVATE ${_ui})' \
  'target_sources(tamsel_hub_reports PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/TamselHubDlg.cpp)')
editor=$(plant "$tmp/editor/CMakeLists.txt" \
  'target_link_libraries(tamsel_editor_model  # a link line over two lines' \
  '  PRIVATE Qt6::Core tamsel_editor_sync)' \
  'target_link_libraries(tamsel_editor_qrcli PRIVATE -lQt6Widgets)')
# Spellings that name no library of the table in the text, as CMake resolves them: an alias, a
# generator expression, an imported interface library around Qt Widgets, a link option, another
# library's objects built as sources; an include folder and a header for every source given as
# compile options; precompiled headers; Qt Widgets linked by the printing folder itself (only what
# Qt PrintSupport brings along is its due).
editor_spelled=$(plant "$tmp/editor/CMakeLists.txt" \
  'target_compile_options(tamsel_editor_create PRIVATE -I${CMAKE_CURRENT_SOURCE_DIR}/syncui)' \
  'target_precompile_headers(tamsel_editor_pagescore PRIVATE <QWidget>)' \
  'target_precompile_headers(tamsel_editor_layoutcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/layout/CaptionDialogs.h)' \
  'target_sources(tamsel_editor_touchscreencore PRIVATE $<TARGET_OBJECTS:tamsel_common_ui>)')
net=$(plant "$tmp/common/net/CMakeLists.txt" 'target_link_options(tamsel_common_net INTERFACE -lQt6Widgets)')
hub_spelled=$(plant "$tmp/hub/CMakeLists.txt" \
  'target_link_libraries(tamsel_hub_core PRIVATE $<LOWER_CASE:TAMSEL_COMMON_NET>)' \
  'target_link_libraries(tamsel_hub_print PRIVATE Qt6::Widgets)')
plant "$tmp/cmake/TamselDeps.cmake" 'add_library(planted_widgets INTERFACE)' \
  'target_link_libraries(planted_widgets INTERFACE Qt6::Widgets)' \
  'add_library(planted_imported INTERFACE IMPORTED)' \
  'target_link_libraries(planted_imported INTERFACE Qt6::Widgets)' >/dev/null
cam_spelled=$(plant "$tmp/cam/CMakeLists.txt" \
  'add_library(tamsel::net ALIAS tamsel_common_net)' \
  'target_link_libraries(tamsel_cam_log PRIVATE tamsel::net)' \
  'target_link_libraries(tamsel_cam_service PRIVATE $<LINK_ONLY:planted_imported>)' \
  'target_compile_options(tamsel_cam_link PRIVATE -include QtWidgets/QWidget)')
# Test programs of core libraries (CORE) with a UI library or Qt Widgets.
tests=$(plant "$tmp/tests/CMakeLists.txt" \
  'target_link_libraries(model_tests PRIVATE tamsel_common_ui)' \
  'target_link_libraries(qrcli_tests PRIVATE Qt6::Widgets)')
cam=$(plant "$tmp/cam/CMakeLists.txt" \
  'tamsel_library(tamsel_cam_extra ${CMAKE_CURRENT_SOURCE_DIR}/extra PUBLIC tamsel_cam_log)' \
  'add_executable(TamselExtra extra/main.cpp)' \
  'target_link_libraries(tamsel_cam_camera PRIVATE planted_widgets)' \
  'target_include_directories(tamsel_cam_link PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app)')
expected+=(
  "hub/CMakeLists.txt:$hub: tamsel_hub_server links tamsel_hub_app"
  "hub/CMakeLists.txt:$((hub + 1)): tamsel_hub_core links Qt6::Widgets in a core folder"
  "hub/CMakeLists.txt:$((hub + 2)): tamsel_hub_sharing links Qt6::PrintSupport in a core folder"
  "hub/CMakeLists.txt:$((hub + 2)): tamsel_hub_sharing links tamsel_test_support, no library of the layer table"
  "hub/CMakeLists.txt:$((hub + 3)): tamsel_hub_helpers: not named in the README's row of hub/core"
  "hub/CMakeLists.txt:$((hub + 5)): tamsel_hub_text links tamsel_hub_app"
  "hub/CMakeLists.txt:$((hub + 6)): tamsel_hub_reports builds hub/app/TamselHubDlg.cpp, a file of hub/app"
  "editor/CMakeLists.txt:$((editor + 1)): tamsel_editor_model links tamsel_editor_sync"
  "editor/CMakeLists.txt:$((editor + 2)): tamsel_editor_qrcli links Qt6::Widgets in a core folder"
  "cam/CMakeLists.txt:$cam: tamsel_cam_extra: cam/extra is not in the README's layer table"
  "cam/CMakeLists.txt:$((cam + 1)): TamselExtra: cam/extra is not in the README's layer table"
  "cam/CMakeLists.txt:$((cam + 2)): tamsel_cam_camera links Qt6::Widgets in a core folder"
  "cam/CMakeLists.txt:$((cam + 3)): tamsel_cam_link has cam/app on its include path"
  "editor/CMakeLists.txt:$editor_spelled: tamsel_editor_create has editor/syncui on its include path"
  "editor/CMakeLists.txt:$((editor_spelled + 1)): tamsel_editor_pagescore precompiles <QWidget>: Qt Widgets header in a core folder"
  "editor/CMakeLists.txt:$((editor_spelled + 2)): tamsel_editor_layoutcore precompiles editor/layout/CaptionDialogs.h"
  "editor/CMakeLists.txt:$((editor_spelled + 3)): tamsel_editor_touchscreencore links tamsel_common_ui"
  "common/net/CMakeLists.txt:$net: tamsel_common_net links Qt6::Widgets in a core folder"
  "hub/CMakeLists.txt:$hub_spelled: tamsel_hub_core links tamsel_common_net"
  "hub/CMakeLists.txt:$((hub_spelled + 1)): tamsel_hub_print links Qt6::Widgets in a core folder"
  "cam/CMakeLists.txt:$((cam_spelled + 1)): tamsel_cam_log links tamsel_common_net"
  "cam/CMakeLists.txt:$((cam_spelled + 2)): tamsel_cam_service links Qt6::Widgets in a core folder"
  "cam/CMakeLists.txt:$((cam_spelled + 3)): tamsel_cam_link -include QtWidgets/QWidget: Qt Widgets header in a core folder"
  "tests/CMakeLists.txt:$tests: model_tests links tamsel_common_ui, a UI library, in a core test program"
  "tests/CMakeLists.txt:$((tests + 1)): qrcli_tests links Qt6::Widgets in a core test program"
)
# Rows that do not name their libraries truthfully: one leaves a library out, one names a
# library that no CMake file builds.
sed -i 's/| tamsel_editor_themes, TamselThemeMaker |/| TamselThemeMaker |/; s/| tamsel_cam_log |/| tamsel_cam_logs |/' \
    "$tmp/README.md"
line_of() { grep -nF "$1" "$2" | cut -d: -f1; }
themes=$(line_of 'tamsel_library(tamsel_editor_themes ' "$tmp/editor/CMakeLists.txt")
cam_log=$(line_of 'tamsel_library(tamsel_cam_log ' "$tmp/cam/CMakeLists.txt")
row=$(line_of '| tamsel_cam_logs |' "$tmp/README.md")
expected+=(
  "editor/CMakeLists.txt:$themes: tamsel_editor_themes: not named in the README's row of editor/themes"
  "cam/CMakeLists.txt:$cam_log: tamsel_cam_log: not named in the README's row of cam/log"
  "README.md:$row: tamsel_cam_logs: no target of that name in cam/log"
)

set +e
out=$(check 2>/dev/null)
rc=$?
set -e
[ "$rc" -ne 0 ] || { echo "FAIL: the planted faults passed"; exit 1; }
missing=()
for line in "${expected[@]}"; do
  grep -qxF "$line" <<<"$out" || missing+=("$line")
done
[ "${#missing[@]}" -eq 0 ] || { printf 'FAIL: not reported: %s\n' "${missing[@]}"; echo "in: $out"; exit 1; }
[ "$(wc -l <<<"$out")" -eq "${#expected[@]}" ] || { echo "FAIL: more than the planted faults: $out"; exit 1; }

# Without Qt's headers the check still knows Qt Widgets' include folder, and says what it misses.
set +e
out=$(TAMSEL_QT_HEADERS="$tmp/no-qt" check 2>"$tmp/stderr")
set -e
grep -qxF 'common/PlantedQt1.cpp:1: QtWidgets/QWidget: Qt Widgets header in a core folder' <<<"$out" ||
  { echo "FAIL: without Qt's headers <QtWidgets/QWidget> passed: $out"; exit 1; }
grep -q 'hub/core/PlantedQt0.cpp' <<<"$out" && { echo "FAIL: without Qt's headers <QDialog> was known"; exit 1; }
grep -qF "Qt's headers not found" "$tmp/stderr" ||
  { echo "FAIL: no word of the missing Qt headers: $(cat "$tmp/stderr")"; exit 1; }

# The table itself: a core row may use core rows only (the Qt Widgets a UI library links would
# pass for what that library answers for).
sed -i 's/^\(| `editor\/appcore` .*| `editor\/model`, `editor\/qrcli`\) |$/\1, `editor\/shared` |/' "$tmp/README.md"
row=$(line_of '| `editor/appcore` |' "$tmp/README.md")
set +e
out=$(check 2>&1)
rc=$?
set -e
[ "$rc" -ne 0 ] && [ "$out" = "$tmp/README.md:$row: a core row may use core rows only, not editor/shared" ] ||
  { echo "FAIL: a core row that may use a UI row: $out"; exit 1; }
echo "PASS"
