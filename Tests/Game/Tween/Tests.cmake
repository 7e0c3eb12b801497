# The tween tests run the scripting engine (object model, scripting manager, log capture) of the
# scripting tests' support: tweens are script components on engine game objects.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# Game objects, script components and frames come from the engine-object tests' fixture.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
# The screen fade through the headless client's frames, captured from an OpenGL ES device on Mesa:
# the client-input world (shell, player loop, the toolkit's drawing world and shipped shaders) in a
# program of its own. Its capture is compared with a reference image of the fixtures; only that file
# carries the checkout path (set before the split, which batches the files).
set_source_files_properties("${_test_dir}/Screen/ScreenFadeCaptureTests.cpp" PROPERTIES
  COMPILE_DEFINITIONS "OLVEX_TEST_FIXTURES=\"${CMAKE_SOURCE_DIR}/Tests/Fixtures\"")
olvex_split_tests(TweenScreenTests Screen EXTRA
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/Drawing/DrawingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/TextPrinterTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
if(TARGET TweenScreenTests)
  target_link_libraries(TweenScreenTests PRIVATE OlvexUIToolkit DataWriterShaders)
endif()

# The link panel answers through the immediate-mode GUI, whose managed engine starts once in a
# program of its own.
olvex_split_tests(TweenGUITests GUI)
