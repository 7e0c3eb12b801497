# The managed GUI tests start the engine with its scripting runtime and the GUI module once, in their
# own program; the native core's tests make and drop the GUI state themselves.
olvex_split_tests(ImmediateGUIManagedTests Managed)
# The Mesa test draws styles through the OpenGL ES device with the data writer's shipped shaders and
# a font made by the text tests' world, in its own program.
olvex_split_tests(ImmediateGUIMesaTests Mesa EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp"
                  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Text/TextTestSupport.cpp")
target_link_libraries(ImmediateGUIMesaTests PRIVATE DataWriterShaders)
# The built-in skin's test writes it with the data writer's skin asset.
target_link_libraries(ImmediateGUIManagedTests PRIVATE DataWriterScripts)
