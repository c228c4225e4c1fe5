# Fuzz target of the settings store's .reg reader.
tamsel_fuzz(fuzz_platform_reg platform_fuzz_replay.reg ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_reg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/reg tamsel_platform)
