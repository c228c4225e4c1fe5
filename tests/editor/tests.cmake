# The editor tests read the version every program file of the suite carries.
if(TARGET editor_tests)
  add_dependencies(editor_tests TamselEditor TamselEditorWindow TamselHub TamselCam)
  target_compile_definitions(editor_tests PRIVATE
    TAMSEL_EDITOR_PROGRAM="$<TARGET_FILE:TamselEditor>"
    TAMSEL_EDITOR_WINDOW_PROGRAM="$<TARGET_FILE:TamselEditorWindow>"
    TAMSEL_HUB_PROGRAM="$<TARGET_FILE:TamselHub>"
    TAMSEL_CAM_PROGRAM="$<TARGET_FILE:TamselCam>")
endif()
