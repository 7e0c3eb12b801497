# The lighting tests run in the texture tests' world (with the lighting classes published before it
# starts), read old stored forms with the serialization test support, draw on the recording device
# and, for the scene of lit objects, on Mesa.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp"
               "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")
# The shadowed scene draws on Mesa with the shipped lit and collection shaders.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterShaders DataWriterLighting)
# The sky-and-effects scene, the flare scene, the shadowed scene and the deferred scene compare their
# captures with reference images under Tests/Fixtures; only those files carry the fixture path, so
# the others keep hitting the compiler cache.
set_source_files_properties("${_test_dir}/LightEffectsMesaTests.cpp" "${_test_dir}/ShadowSceneMesaTests.cpp"
  "${_test_dir}/FlareSceneMesaTests.cpp" "${_test_dir}/DeferredSceneMesaTests.cpp" PROPERTIES
  COMPILE_DEFINITIONS "OLVEX_TEST_FIXTURES=\"${CMAKE_SOURCE_DIR}/Tests/Fixtures\"")
