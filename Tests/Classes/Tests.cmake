# The shell's tests build scenes with the scripting test support (the engine started once per
# process, game objects with real script behaviours reached through the bridge's message core).
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# Web requests are tested against the HTTPS fixture, with web streams packed by the data writer, and
# against the loopback server's web side.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE WebFixture DataWriter LoopbackGameServer)
# The shell's frame with real cameras starts the rendering classes in a program of its own.
olvex_split_tests(ShellDisplayFrameTests DisplayFrame EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp")
# The desktop-window frame test draws into a window of a private X server, in a program of its own.
olvex_split_tests(ShellWindowTests Window EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/TextureTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Classes/ShellTestSupport.cpp" "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# The button-press, list-drag, focused-field and card-drag captures are compared with reference images of the
# fixtures; only those files carry the checkout path.
set_source_files_properties("${_test_dir}/ClientInput/ButtonPressTests.cpp"
  "${_test_dir}/ClientInput/ListDragTests.cpp" "${_test_dir}/ClientInput/InputFocusTests.cpp"
  "${_test_dir}/ClientInput/CardDragTests.cpp" PROPERTIES
  COMPILE_DEFINITIONS "OLVEX_TEST_FIXTURES=\"${CMAKE_SOURCE_DIR}/Tests/Fixtures\"")
# Fingers through the shell's touches and the player loop onto scene objects and toolkit buttons: the toolkit's
# drawing world (engine camera, device, UI shaders) in a program of its own.
olvex_split_tests(ShellClientInputTests ClientInput EXTRA
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/Drawing/DrawingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/TextPrinterTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
if(TARGET ShellClientInputTests)
  target_link_libraries(ShellClientInputTests PRIVATE OlvexUIToolkit DataWriterShaders)
endif()
