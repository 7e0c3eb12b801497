# The rule sets read their tables from the text the data writer stores, made by its own function.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)
# Card objects on engine game objects: the scripting engine of the engine-object tests' fixture
# starts once, in a program of its own.
olvex_split_tests(TableObjectTests Objects EXTRA
  "${CMAKE_SOURCE_DIR}/Tests/Game/Table/RuntimeEnvironment.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
