# Glyph tests rasterise the installed DejaVu, WenQuanYi and Droid fonts (scripts/setup installs them).
# They call FreeType directly too.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE PkgConfig::OLVEX_FREETYPE)
# Font assets are made with the data writer.
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterFonts)
# The managed font API tests start the engine with its scripting runtime once, in their own program.
olvex_split_tests(TextManagedTests Managed)
# The Mesa test of GUI text draws through the OpenGL ES device with the data writer's shipped shaders.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Device/GLES/GlesTestSupport.cpp")
target_link_libraries(${AREA_TEST_TARGET} PRIVATE DataWriterShaders)
