# Helpers that keep each area's CMakeLists short. Sources are globbed per folder so
# that adding a file to an area never means editing a shared list.

set(TAMSEL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# In a unity build each source is included by the batch file, and GCC then takes a test fixture
# in an anonymous namespace for one declared in a header.
if(CMAKE_UNITY_BUILD)
  list(APPEND TAMSEL_WARNINGS -Wno-subobject-linkage)
endif()

# Precompiled headers: the standard library and Qt headers most sources include, compiled once
# per build and reused by every target. Only headers that change no source's meaning belong here
# (no POSIX or C library headers, nothing that reads a macro a source defines first, no Asio,
# whose ASIO_STANDALONE only some targets define). The tests add GoogleTest.
set(TAMSEL_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <functional> <map> <memory> <mutex> <optional> <string> <string_view>
  <thread> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QObject> <QRect> <QRegularExpression> <QSize> <QString> <QStringList> <QTimer> <QUrl>
  <QColor> <QImage> <QImageReader> <QKeyEvent> <QPainter>
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QFormLayout> <QGridLayout>
  <QHBoxLayout> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)
set(TAMSEL_TEST_PCH_HEADERS ${TAMSEL_PCH_HEADERS} <gtest/gtest.h> <QTemporaryDir> <QProcess>)

# GCC takes a precompiled header in a source compiled with further macro definitions as long as
# the header does not use them, so one build of each serves all targets. Their owners define only
# what every target defines (Qt Core's macros: each target links Qt Core) and see the headers of
# the other Qt modules. CMake adds -Winvalid-pch, so a target that cannot use the header says so.
# Clang refuses a header built with other definitions, so there each target builds its own.
# tamsel_pch_owner(NAME SOURCE [LIBS ...]): a target that only builds a precompiled header.
function(tamsel_pch_owner name source)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds a shared precompiled header.\n")
  add_library(${name} OBJECT ${source})
  target_compile_options(${name} PRIVATE ${TAMSEL_WARNINGS})
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARGN})
  foreach(module Gui Widgets Network)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
if(TAMSEL_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  tamsel_pch_owner(tamsel_pch ${CMAKE_BINARY_DIR}/tamsel_pch.cpp)
  target_precompile_headers(tamsel_pch PRIVATE ${TAMSEL_PCH_HEADERS})
endif()

# tamsel_use_pch(NAME [TESTS]): NAME compiles with the suite's warnings and the precompiled
# headers (the tests' with TESTS). The warnings come along because -Wpedantic changes what the
# compiler predefines, so a header built with them serves only sources built with them.
function(tamsel_use_pch name)
  target_compile_options(${name} PRIVATE ${TAMSEL_WARNINGS})
  set(owner tamsel_pch)
  set(headers ${TAMSEL_PCH_HEADERS})
  if("TESTS" IN_LIST ARGN)
    set(owner tamsel_test_pch)
    set(headers ${TAMSEL_TEST_PCH_HEADERS})
  endif()
  if(NOT TAMSEL_PCH)
    return()
  elseif(TARGET ${owner})
    target_precompile_headers(${name} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
endfunction()

# tamsel_library(NAME DIR [PUBLIC|PRIVATE LIBS ...]): a static library of every .cpp/.h in DIR
# (not its sub-folders: each folder is a library of its own, see the README's Layout). LIBS
# without a keyword are PUBLIC.
function(tamsel_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    set(libs ${ARGN})
    list(REMOVE_ITEM libs PUBLIC PRIVATE)
    target_link_libraries(${name} INTERFACE ${libs})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  tamsel_use_pch(${name})
endfunction()

# tamsel_gtest(NAME DIR [LIBS ...] [CORE] [ONE_AT_A_TIME]): one GoogleTest program of every .cpp in
# DIR, each suite run by ctest as a process of its own (NAME.Suite). A QApplication (offscreen in
# the tests) exists; with CORE, for the tests of core libraries, a QGuiApplication, and the
# program links no Qt Widgets through its test support (tests/support/CoreTestMain.cpp). The
# suites run side by side, also with those of other areas: each test process has a home of its
# own (settings, documents, runtime folder; tests/support/TestSupport.h), and a test binds port 0
# or, where a program's settings name its ports, ports reserved for it alone
# (test::reservedPort), never a fixed one. ONE_AT_A_TIME runs the program's suites one after
# another instead, for an area not yet checked for that.
function(tamsel_gtest name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CORE;ONE_AT_A_TIME" "" "")
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set(support tamsel_test_widgets)
  if(arg_CORE)
    set(support tamsel_test_core_main)
  endif()
  target_link_libraries(${name} PRIVATE ${support} GTest::gtest GTest::gmock ${arg_UNPARSED_ARGUMENTS})
  tamsel_use_pch(${name} TESTS)
  # Linked position-dependent: a sanitizer build of a test program carries some three million
  # relative relocations, and applying them at each start took half the time of a short test,
  # which ctest starts as a process of its own.
  target_link_options(${name} PRIVATE -no-pie)
  set(lock)
  if(arg_ONE_AT_A_TIME)
    set(lock RESOURCE_LOCK ${name})
  endif()
  # The test programs that reach the camera library unwind every allocation the slow way:
  # libgphoto2 unloads its drivers again, and only a whole stack lets LeakSanitizer match what
  # they keep against tests/lsan.supp. (The fast way costs far less, so the other programs keep
  # it; programs_tests sets it for the TamselCam it starts alone.)
  set(extra)
  if(name MATCHES "^(cam|camcamera|camlink|camservice)_tests$")
    set(extra ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
  endif()
  # One ctest entry per suite, listed when ctest starts (cmake/TamselGtestSuites.cmake). One
  # value per property: a list value would break the pairs apart. The test main sets
  # QT_QPA_PLATFORM=offscreen itself.
  set(props ENVIRONMENT "TAMSEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${lock} ${extra})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEST_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(TEST_PREFIX [==[${name}.]==])
set(TEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(TEST_INCLUDE [==[${include_file}]==])
set(TEST_PROPERTIES [==[${props}]==])
set(TEST_SECONDS_PER_CASE 120)
include([==[${PROJECT_SOURCE_DIR}/cmake/TamselGtestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# tamsel_gtest_socket_buffers(NAME FILTER): runs the cases of test program NAME that FILTER
# selects (a --gtest_filter value: the cases whose peers stall, trickle, hold connections or
# fill buffers) once more under small and once more under large TCP buffers, each run in a
# network namespace of its own (scripts/netns-run --tcp-buffers), so a case that holds only with
# the buffer sizes of the machine at hand fails everywhere. Label: socket_buffers.
function(tamsel_gtest_socket_buffers name filter)
  if(NOT TARGET ${name})
    return()
  endif()
  foreach(setting small large)
    set(test ${name}.socket_buffers_${setting})
    add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/scripts/netns-run --tcp-buffers ${setting}
             $<TARGET_FILE:${name}> --gtest_filter=${filter})
    # A filter that no longer selects anything fails instead of passing quietly.
    set_tests_properties(${test} PROPERTIES LABELS socket_buffers TIMEOUT 300
      ENVIRONMENT "TAMSEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
  endforeach()
endfunction()

# tamsel_fuzz(NAME TEST SOURCE CORPUS_DIR [LIBS ...]): a fuzz entry point (LLVMFuzzerTestOneInput
# in SOURCE). With clang and TAMSEL_FUZZ it is a libFuzzer program; otherwise a main replays the
# corpus. Either way ctest replays the corpus as TEST, and scripts/fuzz finds it in
# <build>/fuzz_targets.txt.
function(tamsel_fuzz name test source corpus)
  file(GLOB _corpus CONFIGURE_DEPENDS ${corpus}/*)
  if(TAMSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${test} COMMAND ${name} -runs=1 ${_corpus})
  else()
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE tamsel_fuzz_replay_main)
    add_test(NAME ${test} COMMAND ${name} ${corpus})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  tamsel_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY TAMSEL_FUZZ_TARGETS "${name} ${corpus}")
endfunction()
