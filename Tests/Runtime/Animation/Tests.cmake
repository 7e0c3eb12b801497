# The animation tests start the engine with its scripting runtime once (clip events reach script
# components; the managed API is exercised through its natives) and read reports with the
# scripting test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# The clip file tests write serialized files with the data writer, the animation runtime's tests
# its blobs; zlib's crc32 is the outside reference of the binding ids.
find_package(ZLIB REQUIRED)
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter DataWriterAnimation ZLIB::ZLIB)
