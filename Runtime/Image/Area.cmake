# The codecs drive libpng, libjpeg-turbo (API 62) and Debian's compiled stb_image_resize.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_library(OLVEX_STB_LIBRARY stb REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB ${OLVEX_STB_LIBRARY})
