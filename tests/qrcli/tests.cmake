# The QR mode's tests run the TamselEditor program itself (its command-line QR mode, and its
# hand-over of every other start to the window program).
if(TARGET qrcli_tests)
  add_dependencies(qrcli_tests TamselEditor TamselEditorWindow)
  target_compile_definitions(qrcli_tests PRIVATE TAMSEL_EDITOR_PROGRAM="$<TARGET_FILE:TamselEditor>")
endif()
