add_executable(bench_hub_upload ${CMAKE_CURRENT_LIST_DIR}/UploadBench.cpp)
target_link_libraries(bench_hub_upload PRIVATE tamsel_hub_server)
add_executable(bench_hub_email ${CMAKE_CURRENT_LIST_DIR}/EmailBench.cpp)
target_link_libraries(bench_hub_email PRIVATE tamsel_hub_email)
target_compile_definitions(bench_hub_email PRIVATE TAMSEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# bench_hub_reports: the three reports over 100,000 booth files, against the same reports read
# on one thread.
add_executable(bench_hub_reports ${CMAKE_CURRENT_LIST_DIR}/ReportsBench.cpp)
target_link_libraries(bench_hub_reports PRIVATE tamsel_hub_app)
# bench_hub_print: 500 print pages from 5 MB JPEGs, against ImageMagick's convert.
add_executable(bench_hub_print ${CMAKE_CURRENT_LIST_DIR}/PrintPageBench.cpp)
target_link_libraries(bench_hub_print PRIVATE tamsel_hub_print)
