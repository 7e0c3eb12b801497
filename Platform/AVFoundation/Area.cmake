# The decoder and encoder behind the media classes: Debian's libavformat, libavcodec, libavutil and
# libswscale, private to this area (no header of this area includes them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(OLVEX_DECODER_LIBS REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
target_link_libraries(${AREA_TARGET} PRIVATE PkgConfig::OLVEX_DECODER_LIBS)
