# Fuzz target of the sync server's request parsing.
tamsel_fuzz(fuzz_sync_request sync_fuzz_replay.request ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_sync_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/request tamsel_editor_sync)
