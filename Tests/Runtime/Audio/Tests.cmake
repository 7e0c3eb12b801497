# The listener tests build game objects with the object model's test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Objects/ObjectTestSupport.cpp")
# The source tests store and read old forms with the serialization test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")
# The managed API tests start the engine with its scripting runtime once, in their own program.
olvex_split_tests(AudioManagedTests Managed)
