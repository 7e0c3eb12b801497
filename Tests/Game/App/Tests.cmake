# The connection tests run the client against the loopback game server in-process.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE LoopbackGameServer)
# The game's script components live on engine game objects: the scripting tests' engine start-up.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
# The login screen's tests run it against the loopback peers.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE OlvexScreens)
