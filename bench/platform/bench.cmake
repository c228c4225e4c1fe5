# bench_platform: reading a key file with a long continued hex value; storing a value in a key.
add_executable(bench_platform ${CMAKE_CURRENT_LIST_DIR}/RegStoreBench.cpp)
target_link_libraries(bench_platform PRIVATE tamsel_platform)
