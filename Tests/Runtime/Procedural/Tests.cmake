# The procedural tests run in the texture tests' world (with the procedural classes published
# before it starts), on the recording device, and read old stored forms with the serialization
# test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp"
               "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")
