# The process entry is the client program's own source (see the top-level CMakeLists.txt):
# kept out of the shell library so that test programs linking the library keep their own main.
get_target_property(_shell_sources ${AREA_TARGET} SOURCES)
list(FILTER _shell_sources EXCLUDE REGEX "/Classes/main\\.cpp$")
set_target_properties(${AREA_TARGET} PROPERTIES SOURCES "${_shell_sources}")

# Web requests run over libcurl (OpenSSL flavour) with certificate verification on.
find_package(CURL REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC CURL::libcurl)
