# The runtime-start test needs a process in which nothing started the runtime yet.
olvex_split_tests(ScriptingStartupTests Startup)
# Script classes derive from the managed API's engine objects.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE OlvexEngineAPI)
