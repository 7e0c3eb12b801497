# The shell's tests build scenes with the object model's test support (game objects with
# transforms and components, the object model started once per process).
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Objects/ObjectTestSupport.cpp")
