# Mesa's EGL and OpenGL ES. GLESv2 is linked so the process image itself resolves the core entry
# points the device looks up by name.
find_library(OLVEX_EGL_LIBRARY EGL REQUIRED)
find_library(OLVEX_GLES_LIBRARY GLESv2 REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC ${OLVEX_EGL_LIBRARY} ${OLVEX_GLES_LIBRARY} ${CMAKE_DL_LIBS})
