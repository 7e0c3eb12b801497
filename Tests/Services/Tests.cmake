# zlib's crc32 is the outside reference the checksum is compared with.
find_package(ZLIB REQUIRED)
target_link_libraries(${AREA_TEST_TARGET} PRIVATE ZLIB::ZLIB)
