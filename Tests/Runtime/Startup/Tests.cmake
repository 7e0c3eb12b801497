# Settings tests build "mainData" fixtures with the data writer.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)

# Tests under Engine/ start and stop the whole engine (class registry, modules, managers), which a
# process does once.
olvex_split_tests(StartupEngineTests Engine)
