# Glyphs are rasterised with FreeType (package libfreetype-dev), found through pkg-config; the
# font service stand-in below this area already imports it.
if(NOT TARGET PkgConfig::OLVEX_FREETYPE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(OLVEX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
endif()
target_link_libraries(${AREA_TARGET} PUBLIC PkgConfig::OLVEX_FREETYPE)
