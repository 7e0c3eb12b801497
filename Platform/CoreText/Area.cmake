# The installed fonts are read with FreeType (package libfreetype-dev), through pkg-config. Private:
# the service's header does not show FreeType, so later areas keep their compile flags.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OLVEX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(${AREA_TARGET} PRIVATE PkgConfig::OLVEX_FREETYPE)
