add_executable(bench_hub_upload ${CMAKE_CURRENT_LIST_DIR}/UploadBench.cpp)
target_link_libraries(bench_hub_upload PRIVATE tamsel_hub)
