# Output through SDL2 audio (libsdl2-dev); Ogg Vorbis through Debian's libvorbisfile and libogg
# (libvorbis-dev), the reference decoder.
find_package(SDL2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(OLVEX_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile ogg)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2 PkgConfig::OLVEX_VORBISFILE)
# The engine may call a method on an object that was never created; the methods check their
# handle, and this keeps the compiler from assuming `this` is never null.
target_compile_options(${AREA_TARGET} PRIVATE -fno-delete-null-pointer-checks)
