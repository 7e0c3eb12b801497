# The device's sprite-vertex transform and the math kernels' table of the same name meet only in
# the GLES device, which uses both headers: it compiles alone, outside the area's batches.
set_source_files_properties("${AREA_DIR}/GLES/GfxDeviceGLES.cpp" PROPERTIES OLVEX_COMPILE_ALONE ON)
