# The coroutine tests yield the managed API's own instructions, and scriptable objects derive from
# its ScriptableObject (the area links before it; only its tests reach up).
target_link_libraries(${AREA_TEST_TARGET} PRIVATE OlvexEngineAPI)
# The runtime-start test needs a process in which nothing started the runtime yet.
olvex_split_tests(ScriptingStartupTests Startup)
# Script fields need the managed value types and the data writer, which build after this area.
olvex_split_tests(ScriptingFieldTests Fields EXTRA "${_test_dir}/ScriptingTestSupport.cpp")
if(TARGET ScriptingFieldTests)
  target_link_libraries(ScriptingFieldTests PRIVATE OlvexEngineAPI DataWriter)
endif()
