# The fuzz targets and the checks they share, for the libFuzzer build
# (fuzz/CMakeLists.txt) and the golden record of their seeds' expansions
# (tests/golden/CMakeLists.txt).
set(ZENDAL_FUZZ_TARGETS source description literal wire string_literal)
set(ZENDAL_FUZZ_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/check.cpp ${CMAKE_CURRENT_LIST_DIR}/literal_oracle.cpp)
