# bench_layout: repaints of a print layout and the GIF layout editor's memory.
add_executable(bench_layout ${CMAKE_CURRENT_LIST_DIR}/LayoutBench.cpp)
target_link_libraries(bench_layout PRIVATE tamsel_editor_layoutcore Qt6::Gui)
