# Whole-program runs: the test starts the three programs themselves, offscreen and under an X
# server of its own (it reads what the window manager shows through libxcb).
if(TARGET programs_tests)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(programs_tests PRIVATE PkgConfig::XCB)
  add_dependencies(programs_tests TamselEditor TamselEditorWindow TamselHub TamselCam)
  target_compile_definitions(programs_tests PRIVATE
    TAMSEL_EDITOR_PROGRAM="$<TARGET_FILE:TamselEditor>"
    TAMSEL_HUB_PROGRAM="$<TARGET_FILE:TamselHub>"
    TAMSEL_CAM_PROGRAM="$<TARGET_FILE:TamselCam>")
endif()
