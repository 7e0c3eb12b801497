# The rule sets read their tables from the text the data writer stores, made by its own function;
# its decks are checked against the loopback server's.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter LoopbackGameServer)
# Card objects on engine game objects: the scripting engine of the engine-object tests' fixture
# starts once, in a program of its own.
olvex_split_tests(TableObjectTests Objects EXTRA
  "${CMAKE_SOURCE_DIR}/Tests/Game/Table/RuntimeEnvironment.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
# The controllers on table scenes reach the screens' seat widgets, so their program links the
# screens and the table widgets' world. Its tests build whole table scenes: sixteen shards keep each
# well inside the timeout under the collector's stress.
set(OLVEX_SHARDS_TableControllerTests 16)
set(OLVEX_TIMEOUT_TableControllerTests 1800)
olvex_split_tests(TableControllerTests Controllers EXTRA
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/Screens/ScreensTestSupport.cpp")
if(TARGET TableControllerTests)
  target_link_libraries(TableControllerTests PRIVATE OlvexScreens DataWriter LoopbackGameServer)
endif()
