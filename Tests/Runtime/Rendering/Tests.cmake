# Texture files are built with the data writer; the Mesa device tests share the GLES test support.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterTextures)
# The camera and settings tests read old stored forms with the serialization test support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Serialize/SerializeTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
# The shipped shaders come from the data writer's shader assets; their files are read back
# through the persistent manager, which needs the serialization runtime started.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterShaders)
# The managed material, camera and texture API tests start the engine with its scripting runtime once, in their own program.
# The script image filter test draws on Mesa.
olvex_split_tests(RenderingManagedTests Managed EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/MaterialTestSupport.cpp"
                  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
# The managed mesh and renderer tests start the engine with its scripting runtime once, in their own program.
olvex_split_tests(RenderingMeshManagedTests MeshManaged EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/MaterialTestSupport.cpp")
