# The layer check (scripts/check-layers) on a copy of the tree, with and without planted faults.
# It starts the check several times: the first configures the copy with CMake (configure only),
# the others bring that configuration up to date; on a machine loaded by the other tests each
# start can take many seconds, so it has the time limit of the other test programs.
add_test(NAME layers_check COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(layers_check PROPERTIES TIMEOUT 300)
