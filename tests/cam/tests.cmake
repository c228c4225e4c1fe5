# Fuzz target of the camera link (the frame assembler and a session on peer bytes).
tamsel_fuzz(fuzz_cam_link cam_fuzz_replay.link ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/link tamsel_cam_link)
# The window tests run the TamselCam program itself (its --touch mode).
if(TARGET cam_tests)
  add_dependencies(cam_tests TamselCam)
  target_compile_definitions(cam_tests PRIVATE TAMSEL_CAM_PROGRAM="$<TARGET_FILE:TamselCam>")
endif()

# The whole program against a scripted iPad once more under small and large socket buffers (the
# link's own cases: tests/camlink/tests.cmake).
tamsel_gtest_socket_buffers(cam_tests "WindowTest.WholeProgramWithAScriptedIpad")
