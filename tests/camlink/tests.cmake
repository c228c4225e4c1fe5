# The iPad link's tests (frames, the session, the link service against scripted iPads, the
# announcement and the state shared with the window): a test program of a core library, without
# a window library (tests/CMakeLists.txt, CORE). One suite at a time: its live-view cases wait at
# most 3 s for a frame, which a loaded machine running them side by side does not always give.
tamsel_gtest(camlink_tests ${CMAKE_CURRENT_LIST_DIR} tamsel_cam_link CORE ONE_AT_A_TIME)

# The link against scripted iPads once more under small and large socket buffers.
tamsel_gtest_socket_buffers(camlink_tests "LinkServiceTest.*")
