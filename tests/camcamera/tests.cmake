# The camera library's tests (the setting names, the model rules, the simulated and libgphoto2
# drivers, the camera's owner and the window's camera job): a test program of a core library,
# without a window library (tests/CMakeLists.txt, CORE).
tamsel_gtest(camcamera_tests ${CMAKE_CURRENT_LIST_DIR} tamsel_cam_camera CORE ONE_AT_A_TIME)
