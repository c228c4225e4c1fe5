# The suite's version as the programs must carry it.
if(TARGET common_tests)
  target_compile_definitions(common_tests PRIVATE TAMSEL_PROJECT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TAMSEL_PROJECT_VERSION_MINOR=${PROJECT_VERSION_MINOR} TAMSEL_PROJECT_VERSION_PATCH=${PROJECT_VERSION_PATCH})
endif()

# Fuzz targets of the shared helpers (token evaluation with path sanitising; Base64 decoding).
foreach(entry tokens base64)
  tamsel_fuzz(fuzz_common_${entry} common_fuzz_replay.${entry} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_${entry}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/${entry} tamsel_common)
endforeach()
# The HTTP request head reader of the servers (common/net).
tamsel_fuzz(fuzz_common_http_head common_fuzz_replay.http_head ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_http_head.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/http_head tamsel_common_net)

# The network core's TCP cases once more under small and large socket buffers.
tamsel_gtest_socket_buffers(common_tests "NetCore.*")
