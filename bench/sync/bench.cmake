# The local sync server against nginx on the same machine: throughput and requests per second.
add_executable(bench_sync ${CMAKE_CURRENT_LIST_DIR}/bench_sync.cpp)
target_link_libraries(bench_sync PRIVATE tamsel_editor_sync Threads::Threads)
