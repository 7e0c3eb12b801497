# Compiler and linker settings shared by every target.

option(OLVEX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(OLVEX_TSAN "Build with ThreadSanitizer" OFF)
option(OLVEX_FUZZ_COVERAGE "Instrument every library for libFuzzer's coverage (clang only)" OFF)

# The system's maths fixes the order of float operations: never contract or reassociate.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wno-unused-parameter)

# Paths inside objects are relative to the checkout, so a fresh clone elsewhere hits ccache.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

if(OLVEX_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

if(OLVEX_SANITIZE)
  # Without the undefined-behaviour checker's null, alignment and pointer-overflow checks: their
  # records, one for every memory access and pointer step, were nine tenths of a test program's
  # static data (130 MB), which the collector scans in every collection, so the collector-stress
  # stage spent its time there. The address checker still stops at a null dereference and at an
  # access out of bounds.
  set(_olvex_unchecked alignment,null,pointer-overflow)
  if(OLVEX_FUZZ_COVERAGE)
    # clang 14 cannot assemble a coroutine that carries both the coverage counters and the
    # function-type check's prologue ("Cannot represent a difference across sections"): coverage
    # builds go without that check, which the clang preset keeps.
    string(APPEND _olvex_unchecked ",function")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=${_olvex_unchecked} -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=${_olvex_unchecked})
  # Every sanitizer check keeps a record of its place; linked position-dependent, those records
  # need no load-time relocations, and the debug sections go compressed: test programs of a third
  # of the size, so a small disk holds the whole build.
  add_link_options(-no-pie -Wl,--compress-debug-sections=zlib)
  # The memory router sends every label straight to malloc/free so the sanitizer sees each block.
  add_compile_definitions(OLVEX_SANITIZER_BUILD=1)
endif()

if(OLVEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(OLVEX_TSAN_BUILD=1)
endif()
