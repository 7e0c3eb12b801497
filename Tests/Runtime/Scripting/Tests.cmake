# The coroutine tests yield the managed API's own instructions, and scriptable objects derive from
# its ScriptableObject (the area links before it; only its tests reach up).
target_link_libraries(${AREA_TEST_TARGET} PRIVATE OlvexEngineAPI)
# The runtime-start test needs a process in which nothing started the runtime yet.
olvex_split_tests(ScriptingStartupTests Startup)
# Script classes derive from the managed API's engine objects.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE OlvexEngineAPI)
