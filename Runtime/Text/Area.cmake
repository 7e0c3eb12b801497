# Glyphs are rasterised with FreeType (package libfreetype-dev), found through pkg-config by the
# font service stand-in below this area. Private: only Font.h is seen by later areas, and it names
# FreeType's face type without its headers, so their compile flags stay as they were.
target_link_libraries(${AREA_TARGET} PRIVATE PkgConfig::OLVEX_FREETYPE)
