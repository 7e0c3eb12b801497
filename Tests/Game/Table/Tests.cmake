# The rule sets read their tables from the text the data writer stores, made by its own function.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)
