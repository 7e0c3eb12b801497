# The transfer code reaches object references through the hooks the object model fills: the
# reference cases run with the object model linked in, as the engine runs them.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE OlvexObjects)
