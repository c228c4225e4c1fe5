add_executable(bench_cam_liveview ${CMAKE_CURRENT_LIST_DIR}/LiveViewBench.cpp)
target_link_libraries(bench_cam_liveview PRIVATE tamsel_cam_link)
add_executable(bench_cam_tick ${CMAKE_CURRENT_LIST_DIR}/TickBench.cpp)
target_link_libraries(bench_cam_tick PRIVATE tamsel_cam_app)
