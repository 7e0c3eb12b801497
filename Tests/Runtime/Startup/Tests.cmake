# Settings tests build "mainData" fixtures with the data writer.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)

# Tests under Engine/ start and stop the whole engine (class registry, modules, managers), which a
# process does once: they build their own executable instead of sharing the area's.
get_target_property(_startup_sources ${AREA_TEST_TARGET} SOURCES)
set(_engine_sources ${_startup_sources})
list(FILTER _engine_sources INCLUDE REGEX "/Tests/Runtime/Startup/Engine/")
list(FILTER _startup_sources EXCLUDE REGEX "/Tests/Runtime/Startup/Engine/")
set_property(TARGET ${AREA_TEST_TARGET} PROPERTY SOURCES ${_startup_sources})
if(_engine_sources)
  add_executable(StartupEngineTests ${_engine_sources})
  target_link_libraries(StartupEngineTests PRIVATE ${AREA_TARGET} DataWriter GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(StartupEngineTests PRIVATE OLVEX_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/Tests/Fixtures")
  olvex_add_gtest(StartupEngineTests NO_LEAK_CHECK ${_noleak})
endif()
