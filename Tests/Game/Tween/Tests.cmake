# The tween tests run the scripting engine (object model, scripting manager, log capture) of the
# scripting tests' support: tweens are script components on engine game objects.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# Game objects, script components and frames come from the engine-object tests' fixture.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
