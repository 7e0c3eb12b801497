# Settings tests build "mainData" fixtures with the data writer.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriter)
