# Fuzz target of the camera link (the frame assembler and a session on peer bytes). With clang
# and TAMSEL_FUZZ it is a libFuzzer program; otherwise a main replays the corpus. Either way the
# corpus replay is a ctest.
set(_cam_corpus_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/link)
file(GLOB _cam_corpus CONFIGURE_DEPENDS ${_cam_corpus_dir}/*)
if(TAMSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_cam_link ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_link.cpp)
  target_compile_options(fuzz_cam_link PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_cam_link PRIVATE -fsanitize=fuzzer)
  add_test(NAME cam_fuzz_replay.link COMMAND fuzz_cam_link -runs=1 ${_cam_corpus})
else()
  add_executable(fuzz_cam_link ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_link.cpp ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
  add_test(NAME cam_fuzz_replay.link COMMAND fuzz_cam_link ${_cam_corpus_dir})
endif()
target_link_libraries(fuzz_cam_link PRIVATE tamsel_cam)
