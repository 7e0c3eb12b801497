# The managed runtime: Debian's conservative collector (C library only; the C++ add-on replaces
# the global operator new and would hide collector-visible pointers), and the compiler's
# libbacktrace for managed stack traces.
find_library(OLVEX_LIBGC gc REQUIRED)
find_library(OLVEX_LIBBACKTRACE backtrace
  PATHS /usr/lib/gcc/x86_64-linux-gnu/12 /usr/lib/gcc/${CMAKE_CXX_LIBRARY_ARCHITECTURE}/${CMAKE_CXX_COMPILER_VERSION_MAJOR}
  NO_DEFAULT_PATH REQUIRED)
find_path(OLVEX_BACKTRACE_INCLUDE backtrace.h
  PATHS /usr/lib/gcc/x86_64-linux-gnu/12/include NO_DEFAULT_PATH REQUIRED)
target_link_libraries(${AREA_TARGET} PUBLIC ${OLVEX_LIBGC} ${OLVEX_LIBBACKTRACE})
# GCC finds its own header; clang needs the folder named.
target_include_directories(${AREA_TARGET} SYSTEM PRIVATE ${OLVEX_BACKTRACE_INCLUDE})

# Managed classes are constructed over zero-filled collector memory with an empty constructor;
# the compiler must not treat the stores made before the constructor as dead (a GCC
# optimisation; clang has no such option).
target_compile_options(${AREA_TARGET} PUBLIC $<$<CXX_COMPILER_ID:GNU>:-flifetime-dse=1>)

# The collector owns this area's memory: LeakSanitizer would report every managed object.
set_property(TARGET ${AREA_TARGET} PROPERTY OLVEX_NO_LEAK_CHECK TRUE)
