# Under the thread checker only the tests of the threaded device (its stream, client and worker)
# are built: the rest of the area has no second thread and is covered by the other stages.
if(OLVEX_TSAN)
  get_target_property(_device_tests ${AREA_TEST_TARGET} SOURCES)
  list(FILTER _device_tests INCLUDE REGEX "^${_test_dir}/Threaded/")
  set_property(TARGET ${AREA_TEST_TARGET} PROPERTY SOURCES ${_device_tests})
endif()
