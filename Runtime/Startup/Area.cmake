# The player loop keeps file-scope names of its own (the service table, the module slots, the
# delayed-call step) that the engine start-up and its frame services also define: it compiles alone.
set_source_files_properties("${AREA_DIR}/PlayerLoop.cpp" PROPERTIES OLVEX_COMPILE_ALONE ON)
