# The desktop window's input comes from SDL2 (package libsdl2-dev).
find_package(SDL2 REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2)
