# The editor tests run the TamselEditor program itself (command-line QR mode).
if(TARGET editor_tests)
  add_dependencies(editor_tests TamselEditor TamselEditorWindow)
  target_compile_definitions(editor_tests PRIVATE
    TAMSEL_EDITOR_PROGRAM="$<TARGET_FILE:TamselEditor>")
endif()
