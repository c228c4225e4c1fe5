# Fuzz targets of the event model's XML readers.
foreach(reader settings event_info events email_template)
  tamsel_fuzz(fuzz_model_${reader} model_fuzz_replay.${reader} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_${reader}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/${reader} tamsel_editor_model)
endforeach()
