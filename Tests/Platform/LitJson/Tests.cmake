# The reader's tests run with the managed runtime started, as the class library's do.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Platform/Corlib/RuntimeEnvironment.cpp")
