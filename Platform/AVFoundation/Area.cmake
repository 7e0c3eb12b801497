# The decoder and encoder behind the media classes: Debian's libavformat, libavcodec, libavutil and
# libswscale, private to this area (no header of this area includes them). Only their headers are
# used at build time: the libraries are loaded when a movie is first opened or written
# (DecoderLibraries.cpp), so no program links them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OLVEX_DECODER_LIBS REQUIRED libavformat libavcodec libavutil libswscale)
target_include_directories(${AREA_TARGET} SYSTEM PRIVATE ${OLVEX_DECODER_LIBS_INCLUDE_DIRS})
target_compile_options(${AREA_TARGET} PRIVATE ${OLVEX_DECODER_LIBS_CFLAGS_OTHER})
target_link_libraries(${AREA_TARGET} PRIVATE ${CMAKE_DL_LIBS})
