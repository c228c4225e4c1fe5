# Fuzz target of the camera link (the frame assembler and a session on peer bytes).
tamsel_fuzz(fuzz_cam_link cam_fuzz_replay.link ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/link tamsel_cam_link)
# The window tests run the TamselCam program itself (its --touch mode).
if(TARGET cam_tests)
  add_dependencies(cam_tests TamselCam)
  target_compile_definitions(cam_tests PRIVATE TAMSEL_CAM_PROGRAM="$<TARGET_FILE:TamselCam>")
endif()

# The camera link against scripted iPads once more under small and large socket buffers.
tamsel_gtest_socket_buffers(cam_tests "LinkServiceTest.*:WindowTest.WholeProgramWithAScriptedIpad")
