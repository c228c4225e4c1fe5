# The suite's version as the programs must carry it.
if(TARGET common_tests)
  target_compile_definitions(common_tests PRIVATE TAMSEL_PROJECT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TAMSEL_PROJECT_VERSION_MINOR=${PROJECT_VERSION_MINOR} TAMSEL_PROJECT_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endif()

# Fuzz targets of the shared helpers (token evaluation with path sanitising; Base64 decoding).
# With clang and TAMSEL_FUZZ they are libFuzzer programs; otherwise the same entry points get
# a main that replays the corpus. Either way the corpus replay is a ctest.
set(_common_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
set(_common_corpus_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus)
foreach(entry tokens base64)
  set(target fuzz_common_${entry})
  file(GLOB _corpus CONFIGURE_DEPENDS ${_common_corpus_dir}/${entry}/*)
  if(TAMSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${target} ${_common_fuzz_dir}/fuzz_${entry}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_test(NAME common_fuzz_replay.${entry} COMMAND ${target} -runs=1 ${_corpus})
  else()
    add_executable(${target} ${_common_fuzz_dir}/fuzz_${entry}.cpp ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    add_test(NAME common_fuzz_replay.${entry} COMMAND ${target} ${_common_corpus_dir}/${entry})
  endif()
  target_link_libraries(${target} PRIVATE tamsel_common)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endforeach()
