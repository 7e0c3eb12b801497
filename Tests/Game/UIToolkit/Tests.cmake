# The toolkit's scripts run on engine game objects: the scripting tests' engine start-up and the
# engine-object tests' fixture.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
# Sprite tests draw from materials on parsed shaders, as the material tests make them.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Rendering/MaterialTestSupport.cpp")
