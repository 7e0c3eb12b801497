# Serialized-file tests build their fixtures with the data writer.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)
# The serializers' start-up and byte helpers are shared with the transfer framework's tests.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")

# Tests under Resources/ give factories to stand-in asset classes (texture, font, shader, script
# asset), which the area's shared executable must not have.
olvex_split_tests(PersistenceResourcesTests Resources
                  EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")
