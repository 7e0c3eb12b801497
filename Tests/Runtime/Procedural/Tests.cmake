# The procedural tests run in the texture tests' world (with the procedural classes published
# before it starts), on the recording device, and read old stored forms with the serialization
# test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp"
               "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")
# The felt generated on Mesa runs on a real device in a program of its own; its read-back colour
# is compared with a reference image under Tests/Fixtures.
set_source_files_properties("${_test_dir}/FeltMesa/FeltMesaTests.cpp" PROPERTIES
  COMPILE_DEFINITIONS "OLVEX_TEST_FIXTURES=\"${CMAKE_SOURCE_DIR}/Tests/Fixtures\"")
olvex_split_tests(ProceduralFeltMesaTests FeltMesa EXTRA
                  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp"
                  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
