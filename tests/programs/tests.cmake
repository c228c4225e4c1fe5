# Whole-program runs: the test starts the three programs themselves.
if(TARGET programs_tests)
  add_dependencies(programs_tests TamselEditor TamselEditorWindow TamselHub TamselCam)
  target_compile_definitions(programs_tests PRIVATE
    TAMSEL_EDITOR_PROGRAM="$<TARGET_FILE:TamselEditor>"
    TAMSEL_HUB_PROGRAM="$<TARGET_FILE:TamselHub>"
    TAMSEL_CAM_PROGRAM="$<TARGET_FILE:TamselCam>")
endif()
