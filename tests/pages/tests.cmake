# The screenshot program: renders every settings page and dialog to PNG files
# (scripts/screenshots); the tests run it so that it keeps working.
add_executable(editor_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots/main.cpp)
target_link_libraries(editor_screenshots PRIVATE tamsel_editor_app)
tamsel_use_pch(editor_screenshots)
add_test(NAME pages_screenshots
         COMMAND editor_screenshots ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(pages_screenshots PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
