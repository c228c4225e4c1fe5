# Fuzz target of the settings store's .reg reader.
tamsel_fuzz(fuzz_platform_reg platform_fuzz_replay.reg ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_reg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/reg tamsel_platform)

# A writer of the settings store in a process of its own, which the store's tests start to
# write beside them (tests/platform/writer/RegStoreWriter.cpp says how).
add_executable(regstore_writer ${CMAKE_CURRENT_LIST_DIR}/writer/RegStoreWriter.cpp)
target_link_libraries(regstore_writer PRIVATE tamsel_platform)
add_dependencies(platform_tests regstore_writer)
target_compile_definitions(platform_tests PRIVATE TAMSEL_REGSTORE_WRITER="$<TARGET_FILE:regstore_writer>")
