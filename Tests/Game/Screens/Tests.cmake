# The screens' scripts run on engine game objects with the toolkit's world: the scripting tests'
# engine start-up, the engine-object tests' fixture and the toolkit's clock and preferences.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp")
