# Only the codec tests read fixture files; keeping the checkout path out of every other test file's
# flags lets a fresh clone hit the compiler cache for them.
set_source_files_properties("${_test_dir}/ImageCodecsTests.cpp" PROPERTIES
  COMPILE_DEFINITIONS "OLVEX_TEST_FIXTURES=\"${CMAKE_SOURCE_DIR}/Tests/Fixtures\"")
