# The CPU skinning reads the vector kernels, whose sprite-vertex table shares its name with the
# batch vertex transform other mesh sources include.
set_source_files_properties("${AREA_DIR}/Meshes/CpuSkinning.cpp" PROPERTIES OLVEX_COMPILE_ALONE ON)
