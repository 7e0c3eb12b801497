# The application, yield-instruction and scriptable-object tests run the scripting engine (object
# model, scripting manager, log capture) of the scripting tests' support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
