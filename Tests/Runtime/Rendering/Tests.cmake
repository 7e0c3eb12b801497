# Texture files are built with the data writer; the Mesa device tests share the GLES test support.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterTextures)
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
# The managed mesh tests start the engine with its scripting runtime once, in their own program.
olvex_split_tests(RenderingMeshManagedTests MeshManaged)
