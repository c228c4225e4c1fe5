# Fuzz targets of the event model's XML readers. With clang and TAMSEL_FUZZ they are libFuzzer
# programs (model sources compiled in with coverage); otherwise the same entry points get a
# main that replays the corpus. Either way the corpus replay is a ctest.
set(_model_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz)
set(_model_corpus_dir ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus)
get_target_property(_model_sources tamsel_editor_model SOURCES)

foreach(reader settings event_info events email_template)
  set(target fuzz_model_${reader})
  file(GLOB _corpus CONFIGURE_DEPENDS ${_model_corpus_dir}/${reader}/*)
  if(TAMSEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${target} ${_model_fuzz_dir}/fuzz_${reader}.cpp ${_model_sources})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE tamsel_editor_model)
    add_test(NAME model_fuzz_replay.${reader} COMMAND ${target} -runs=1 ${_corpus})
  else()
    add_executable(${target} ${_model_fuzz_dir}/fuzz_${reader}.cpp ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
    target_link_libraries(${target} PRIVATE tamsel_editor_model)
    add_test(NAME model_fuzz_replay.${reader} COMMAND ${target} ${_model_corpus_dir}/${reader})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endforeach()
