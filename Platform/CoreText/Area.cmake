# The installed fonts are read with FreeType (package libfreetype-dev), through pkg-config.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OLVEX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(${AREA_TARGET} PUBLIC PkgConfig::OLVEX_FREETYPE)
