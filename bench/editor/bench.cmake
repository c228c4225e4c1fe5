# bench_editor_qr: TamselEditor's command-line QR mode against qrencode, whole processes.
add_executable(bench_editor_qr ${CMAKE_CURRENT_LIST_DIR}/QrCommandLineBench.cpp)
target_link_libraries(bench_editor_qr PRIVATE tamsel_editor_qrcli)
target_link_options(bench_editor_qr PRIVATE LINKER:--as-needed)
target_compile_definitions(bench_editor_qr PRIVATE TAMSEL_EDITOR_PROGRAM="$<TARGET_FILE:TamselEditor>")
add_dependencies(bench_editor_qr TamselEditor)
# bench_editor_create: Create event from the suite's own theme, against the same event with its
# images encoded on one thread.
add_executable(bench_editor_create ${CMAKE_CURRENT_LIST_DIR}/CreateEventBench.cpp)
target_link_libraries(bench_editor_create PRIVATE tamsel_editor_themes)
