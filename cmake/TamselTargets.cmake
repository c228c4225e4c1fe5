# Helpers that keep each area's CMakeLists short. Sources are globbed per folder so
# that adding a file to an area never means editing a shared list.

set(TAMSEL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# tamsel_library(NAME DIR [LIBS ...]): a static library of every .cpp/.h in DIR.
function(tamsel_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAMSEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# tamsel_gtest(NAME DIR [LIBS ...] [ONE_AT_A_TIME]): one GoogleTest program of every .cpp in DIR,
# each test run by ctest as a process of its own. A QApplication (offscreen in the tests) exists.
# The tests run side by side, also with those of other areas: each test process has a home of
# its own (settings, documents, runtime folder; tests/support/TestSupport.h), and a test binds
# port 0 or, where a program's settings name its ports, ports reserved for it alone
# (test::reservedPort), never a fixed one. ONE_AT_A_TIME runs the program's tests one after
# another instead, for an area not yet checked for that.
function(tamsel_gtest name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "ONE_AT_A_TIME" "" "")
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${TAMSEL_WARNINGS})
  target_link_libraries(${name} PRIVATE tamsel_test_support GTest::gtest GTest::gmock ${arg_UNPARSED_ARGUMENTS})
  set(lock)
  if(arg_ONE_AT_A_TIME)
    set(lock RESOURCE_LOCK ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    # One value per property: a list value would break the pairs apart. The test main sets
    # QT_QPA_PLATFORM=offscreen itself.
    PROPERTIES ENVIRONMENT "TAMSEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${lock} TIMEOUT 300
    TEST_PREFIX "${name}.")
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
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    add_test(NAME ${test} COMMAND ${name} ${corpus})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TAMSEL_FUZZ_TARGETS "${name} ${corpus}")
endfunction()
