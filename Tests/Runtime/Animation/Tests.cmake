# The animation tests start the engine with its scripting runtime once (clip events reach script
# components; the managed API is exercised through its natives) and read reports with the
# scripting test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# The clip file tests write serialized files with the data writer, the animation runtime's tests
# its blobs; zlib's crc32 is the outside reference of the binding ids.
find_package(ZLIB REQUIRED)
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter DataWriterAnimation ZLIB::ZLIB)
# The skinned strip is drawn on Mesa by the camera pass in the texture tests' world (no scripting
# runtime), in a program of its own; its captures are compared with reference images under
# Tests/Fixtures.
set_source_files_properties("${_test_dir}/SkinningMesa/SkinnedStripMesaTests.cpp" PROPERTIES
  COMPILE_DEFINITIONS "OLVEX_TEST_FIXTURES=\"${CMAKE_SOURCE_DIR}/Tests/Fixtures\"")
olvex_split_tests(AnimationSkinningMesaTests SkinningMesa EXTRA
                  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp"
                  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
target_link_libraries(AnimationSkinningMesaTests PRIVATE DataWriterShaders)
