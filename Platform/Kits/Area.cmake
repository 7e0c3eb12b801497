# Game controllers come from SDL2's game-controller API (package libsdl2-dev).
find_package(SDL2 REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC SDL2::SDL2)
