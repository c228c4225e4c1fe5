# Fuzz targets of the upload port: the request recogniser in any pieces, and an iPad's values
# in the download folder and the operator's command.
foreach(entry request peer_values)
  tamsel_fuzz(fuzz_hub_${entry} hub_fuzz_replay.${entry} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_${entry}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/${entry} tamsel_hub_server)
endforeach()

# The upload server's cases (iPads at once, trickling and held peers, the memory budget) once more
# under small and large socket buffers (the close during an upload: tests/hubapp/tests.cmake).
tamsel_gtest_socket_buffers(hub_tests "ServerFixture.*")
