# bench_model: settings.xml load and save, and an events.xml of 1,000 events with their
# event_info.xml files.
add_executable(bench_model ${CMAKE_CURRENT_LIST_DIR}/BenchModel.cpp)
target_link_libraries(bench_model PRIVATE tamsel_editor_model benchmark::benchmark)
