# bench_common: MD5 of a file and Base64 decoding against OpenSSL.
add_executable(bench_common ${CMAKE_CURRENT_LIST_DIR}/BenchCommon.cpp)
target_link_libraries(bench_common PRIVATE tamsel_common benchmark::benchmark OpenSSL::Crypto)
