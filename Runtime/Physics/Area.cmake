# The 2D world is Debian's Box2D, linked as the shared library: the engine's definitions of its
# allocation functions and of b2Body::ResetMassData replace the library's by symbol interposition,
# which static linking or -Bsymbolic would defeat.
find_package(box2d REQUIRED CONFIG)
target_link_libraries(${AREA_TARGET} PUBLIC box2d::box2d)
