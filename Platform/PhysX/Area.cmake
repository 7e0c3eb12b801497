# The scene's broad and narrow phase is Debian's Bullet (collision library only), found through
# pkg-config; its headers are system headers so their warnings stay out of ours.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED bullet)
target_include_directories(${AREA_TARGET} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
target_link_libraries(${AREA_TARGET} PRIVATE BulletCollision LinearMath)
