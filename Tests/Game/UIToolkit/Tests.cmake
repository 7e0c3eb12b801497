# The toolkit's scripts run on engine game objects: the scripting tests' engine start-up and the
# engine-object tests' fixture.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
# Sprite tests draw from materials on parsed shaders, as the material tests make them.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/MaterialTestSupport.cpp")
# The Animator tests build their clips' runtime data and controllers as the data writer does.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterAnimation)
# The toolkit's drawing tests (draw calls, panels that draw, pixels on Mesa) also start the rendering
# classes, an OpenGL ES device and the shipped UI shaders: their own program.
set(OLVEX_WRITTEN_DATA_UIToolkitDrawingTests ON)
olvex_split_tests(UIToolkitDrawingTests Drawing EXTRA
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
target_link_libraries(UIToolkitDrawingTests PRIVATE DataWriterShaders DataWriterToolkit)
# The toolkit's data is read back from a folder the data writer program writes.
add_dependencies(UIToolkitDrawingTests olvex_datawriter)
target_compile_definitions(UIToolkitDrawingTests PRIVATE OLVEX_DATAWRITER_PROGRAM="$<TARGET_FILE:olvex_datawriter>")
