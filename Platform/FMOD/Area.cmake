# Output through SDL2 audio (libsdl2-dev); Ogg Vorbis through Debian's compiled stb_vorbis (libstb-dev).
find_package(SDL2 REQUIRED)
find_library(OLVEX_STB_LIBRARY stb REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2 ${OLVEX_STB_LIBRARY})
# The engine may call a method on an object that was never created; the methods check their
# handle, and this keeps the compiler from assuming `this` is never null.
target_compile_options(${AREA_TARGET} PRIVATE -fno-delete-null-pointer-checks)
