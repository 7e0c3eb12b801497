# The manager tests talk to raw kit peers with the kit tests' helpers.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Platform/RakNet/KitTestSupport.cpp")
