# Each file registers its managed classes when it is linked, so a program holds exactly the
# classes it uses, and the scripting tests of missing classes rely on that: the files compile one
# by one, not in batches.
get_target_property(_engine_api_sources ${AREA_TARGET} SOURCES)
set_source_files_properties(${_engine_api_sources} PROPERTIES OLVEX_COMPILE_ALONE ON)
