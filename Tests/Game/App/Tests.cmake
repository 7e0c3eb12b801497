# The connection tests run the client against the loopback game server in-process.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE LoopbackGameServer)
