# Settings tests build "mainData" fixtures with the data writer.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)

# Tests under Engine/ start and stop the whole engine (class registry, modules, managers), which a
# process does once.
olvex_split_tests(StartupEngineTests Engine)
# The process test writes the rendering area's settings managers into its "mainData".
if(TARGET StartupEngineTests)
  target_link_libraries(StartupEngineTests PRIVATE OlvexRendering)
  # The process tests run the built client on data the built writer makes.
  add_dependencies(StartupEngineTests olvex_datawriter olvex_client)
endif()

# Stopping the player takes the engine down for good: that test is disabled in the shared runs and
# runs alone here.
if(TARGET StartupEngineTests)
  add_test(NAME StartupEngineShutdown
    COMMAND StartupEngineTests --gtest_color=no --gtest_also_run_disabled_tests
            "--gtest_filter=EngineShutdown.DISABLED_*")
  set_tests_properties(StartupEngineShutdown PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
