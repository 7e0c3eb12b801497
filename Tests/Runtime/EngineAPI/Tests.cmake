# The application, yield-instruction and scriptable-object tests run the scripting engine (object
# model, scripting manager, log capture) of the scripting tests' support.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# The engine-object tests run the scripting engine (object model, scripting manager, log capture)
# of the scripting tests' support, in a process of their own: the natives they register and the
# wrappers' resolved natives stay theirs.
olvex_split_tests(EngineAPIObjectTests Objects EXTRA "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
