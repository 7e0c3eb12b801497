# One static library per area folder, linked in the order given to olvex_areas().
#
# An area folder may hold an "Area.cmake" that adds what only it needs
# (packages, extra sources); it sees the library target as ${AREA_TARGET}
# and the folder as ${AREA_DIR}.
#
# Tests live under Tests/<area folder>/ and build one executable, <Area>Tests,
# registered with ctest. A "Tests.cmake" there may adjust it (${AREA_TEST_TARGET}).
# OLVEX_NO_LEAK_CHECK on the area target turns LeakSanitizer off for its tests and
# those of every later area (areas whose memory the collector owns).

set(OLVEX_LAST_AREA "")

# Test programs share one precompiled header of the test framework and the standard library:
# parsing gtest is a large part of what a small test file costs to compile. The header is
# built once, by OlvexTestPch, with the same flags and definitions as every test file. No
# definition may hold a path of the checkout: the compiler cache cannot relocate one, and a fresh
# clone in another folder would then compile every test file again.
option(OLVEX_PCH "Precompile the test framework's headers once for all test programs" ON)
function(olvex_use_test_pch target)
  if(NOT OLVEX_PCH)
    return()
  endif()
  if(NOT TARGET OlvexTestPch)
    add_library(OlvexTestPch OBJECT "${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp")
    target_include_directories(OlvexTestPch PRIVATE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(OlvexTestPch PRIVATE GTest::gtest GTest::gmock)
    # Kept lean: with debug information a large header file costs more to load than to parse.
    target_precompile_headers(OlvexTestPch PRIVATE <gtest/gtest.h> <memory> <string> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM OlvexTestPch)
endfunction()

function(olvex_add_area name dir)
  set(AREA_DIR "${CMAKE_SOURCE_DIR}/${dir}")
  set(AREA_TARGET "Olvex${name}")
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${AREA_DIR}/*.cpp" "${AREA_DIR}/*.c")
  if(_sources)
    add_library(${AREA_TARGET} STATIC ${_sources})
  else()
    add_library(${AREA_TARGET} INTERFACE)
  endif()
  get_target_property(_type ${AREA_TARGET} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    set(_scope INTERFACE)
  else()
    set(_scope PUBLIC)
  endif()
  target_include_directories(${AREA_TARGET} ${_scope} "${CMAKE_SOURCE_DIR}")
  find_package(Threads REQUIRED)
  target_link_libraries(${AREA_TARGET} ${_scope} Threads::Threads)
  if(OLVEX_LAST_AREA)
    target_link_libraries(${AREA_TARGET} ${_scope} ${OLVEX_LAST_AREA})
  endif()
  if(EXISTS "${AREA_DIR}/Area.cmake")
    include("${AREA_DIR}/Area.cmake")
  endif()
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    olvex_batch_library_sources(${AREA_TARGET})
  endif()

  # Once an area's memory belongs to the collector, so does that of every area after it.
  get_property(_noleak TARGET ${AREA_TARGET} PROPERTY OLVEX_NO_LEAK_CHECK)
  if(_noleak)
    set_property(GLOBAL PROPERTY OLVEX_COLLECTOR_AREAS ON)
  endif()
  get_property(_noleak GLOBAL PROPERTY OLVEX_COLLECTOR_AREAS)

  set(_test_dir "${CMAKE_SOURCE_DIR}/Tests/${dir}")
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${_test_dir}/*.cpp")
  if(_tests)
    set(AREA_TEST_TARGET "${name}Tests")
    add_executable(${AREA_TEST_TARGET} ${_tests})
    target_link_libraries(${AREA_TEST_TARGET} PRIVATE ${AREA_TARGET} GTest::gtest GTest::gmock GTest::gtest_main)
    olvex_use_test_pch(${AREA_TEST_TARGET})
    if(EXISTS "${_test_dir}/Tests.cmake")
      include("${_test_dir}/Tests.cmake")
    endif()
    olvex_add_gtest(${AREA_TEST_TARGET} NO_LEAK_CHECK ${_noleak})
  endif()
  set(OLVEX_LAST_AREA ${AREA_TARGET} PARENT_SCOPE)
endfunction()

# For a Tests.cmake: the tests under <subfolder> of the area's test folder build their own
# executable <target>, with the libraries the area's tests link and any EXTRA sources they share.
# Used by tests that set process-wide state once (the class registry, a started engine) in a way
# the area's other tests must not see.
macro(olvex_split_tests target subfolder)
  cmake_parse_arguments(_split "" "" "EXTRA" ${ARGN})
  get_target_property(_split_all ${AREA_TEST_TARGET} SOURCES)
  set(_split_own ${_split_all})
  list(FILTER _split_own INCLUDE REGEX "^${_test_dir}/${subfolder}/")
  list(FILTER _split_all EXCLUDE REGEX "^${_test_dir}/${subfolder}/")
  set_property(TARGET ${AREA_TEST_TARGET} PROPERTY SOURCES ${_split_all})
  if(_split_own)
    get_target_property(_split_libs ${AREA_TEST_TARGET} LINK_LIBRARIES)
    add_executable(${target} ${_split_own} ${_split_EXTRA})
    target_link_libraries(${target} PRIVATE ${_split_libs})
    olvex_use_test_pch(${target})
    olvex_add_gtest(${target} NO_LEAK_CHECK ${_noleak})
  endif()
endmacro()

# Source files are compiled in batches: a batch is one generated file that includes several
# source files, so the templates and inline functions they share (the test framework's, the
# standard library's, the engine headers') are parsed and emitted once per batch instead of once
# per file; at -O0 with the sanitizers that emitted code is most of what a file costs. The
# generated files include their members by paths relative to the checkout, so the compiler cache
# still hits from a fresh clone elsewhere. Files of one folder stay together (they share the
# most). Names at file scope are shared by a batch: two files of one library may not both define
# the same name in an anonymous namespace or as static.
option(OLVEX_BATCHES "Compile the source files of libraries and test programs in batches" ON)
# 16 files a batch took less than half the compile time of 8 in the sanitized build (each batch
# emits its own copy of every template and inline function its members use).
set(OLVEX_BATCH_SIZE 16 CACHE STRING "source files per batch")
macro(olvex_write_batch)
  list(REMOVE_DUPLICATES _headers)
  list(JOIN _headers "\n" _text)
  set(_batch "${CMAKE_BINARY_DIR}/Batches/${target}_${_index}.cpp")
  # Written only when its text changes, so a new configure does not rebuild every batch.
  file(CONFIGURE OUTPUT "${_batch}" CONTENT "${_text}\n${_members}" @ONLY)
  list(APPEND _batches "${_batch}")
  math(EXPR _index "${_index} + 1")
  set(_count 0)
  set(_headers "")
  set(_members "")
endmacro()

# Replaces the files of <files> among <target>'s sources by batches of them; the target keeps
# every other source as it is.
function(olvex_batch_files target files)
  set(_tests ${files} ${ARGN})
  get_target_property(_all ${target} SOURCES)
  list(REMOVE_ITEM _all ${_tests})
  # A file-scope using-directive stays in force for the rest of a batch: files without one come
  # first, then those with one, grouped by the namespaces they use, and files using other
  # namespaces go into another batch. Each file is keyed "0|" (none) or "1<namespaces>|".
  set(_keyed "")
  foreach(_src IN LISTS _tests)
    file(STRINGS "${_src}" _directives REGEX "^using namespace ")
    string(REGEX MATCHALL "namespace [A-Za-z0-9_:]+" _key "${_directives}")
    list(JOIN _key "," _key)
    if(_key)
      list(APPEND _keyed "1${_key}|${_src}")
    else()
      list(APPEND _keyed "0|${_src}")
    endif()
  endforeach()
  list(SORT _keyed)
  if(NOT OLVEX_BATCHES)
    list(TRANSFORM _keyed REPLACE "^[^|]*\\|" "")
    set_property(TARGET ${target} PROPERTY SOURCES ${_all} ${_keyed})
    return()
  endif()
  set(_batches "")
  set(_index 0)
  set(_count 0)
  set(_headers "")
  set(_members "")
  set(_last_key "")
  foreach(_entry IN LISTS _keyed)
    string(REGEX REPLACE "\\|.*$" "" _key "${_entry}")
    string(REGEX REPLACE "^[^|]*\\|" "" _src "${_entry}")
    if(_count GREATER 0 AND NOT "${_key}" STREQUAL "${_last_key}")
      olvex_write_batch()
    endif()
    set(_last_key "${_key}")
    # Every header the members include comes first, so that no member's using-directive changes
    # how a header that a later member includes reads.
    file(STRINGS "${_src}" _includes REGEX "^#include ")
    list(APPEND _headers ${_includes})
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_src}")
    string(APPEND _members "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    if(_count EQUAL OLVEX_BATCH_SIZE)
      olvex_write_batch()
    endif()
  endforeach()
  if(_count GREATER 0)
    olvex_write_batch()
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${_all} ${_batches})
endfunction()

# A file is compiled alone when it has definitions or options of its own, defines a macro before
# an include (a batch would have read the header already), includes a system header that
# declares common names at global scope (X11's Window, Screen, None; EGL and SDL bring it in), or
# has the source property OLVEX_COMPILE_ALONE (its headers declare a name that headers of another
# file of its library declare otherwise).
function(olvex_compiled_alone src out)
  get_source_file_property(_defs "${src}" COMPILE_DEFINITIONS)
  get_source_file_property(_opts "${src}" COMPILE_OPTIONS)
  get_source_file_property(_own "${src}" OLVEX_COMPILE_ALONE)
  set(_alone FALSE)
  if(_defs OR _opts OR _own)
    set(_alone TRUE)
  else()
    file(STRINGS "${src}" _lines REGEX "^#[ ]*(include|define|undef)")
    set(_defined FALSE)
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^#[ ]*(define|undef)")
        set(_defined TRUE)
      elseif(_defined OR _line MATCHES "[<\"/](X11|EGL|SDL2?)/|[<\"]SDL")
        set(_alone TRUE)
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${_alone} PARENT_SCOPE)
endfunction()

# The C++ files of a library under the checkout compile in batches.
function(olvex_batch_library_sources target)
  get_target_property(_all ${target} SOURCES)
  set(_batchable "")
  foreach(_src IN LISTS _all)
    olvex_compiled_alone("${_src}" _alone)
    if(_src MATCHES "^${CMAKE_SOURCE_DIR}/.*\\.cpp$" AND NOT _alone)
      list(APPEND _batchable "${_src}")
    endif()
  endforeach()
  if(_batchable)
    olvex_batch_files(${target} ${_batchable})
  endif()
endfunction()

function(olvex_batch_test_sources target)
  get_target_property(_all ${target} SOURCES)
  set(_tests "")
  get_target_property(_libs ${target} LINK_LIBRARIES)
  foreach(_src IN LISTS _all)
    if(_src MATCHES "^${CMAKE_SOURCE_DIR}/Tests/.*Support\\.cpp$")
      # A support file several programs share is compiled once, into an object library that
      # each of them links.
      file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_src}")
      string(MAKE_C_IDENTIFIER "${_rel}" _support)
      set(_support "OlvexSupport_${_support}")
      if(NOT TARGET ${_support})
        add_library(${_support} OBJECT "${_src}")
        target_link_libraries(${_support} PRIVATE ${_libs})
        olvex_use_test_pch(${_support})
      endif()
      target_link_libraries(${target} PRIVATE ${_support})
      get_target_property(_left ${target} SOURCES)
      list(REMOVE_ITEM _left "${_src}")
      set_property(TARGET ${target} PROPERTY SOURCES ${_left})
    elseif(_src MATCHES "^${CMAKE_SOURCE_DIR}/Tests/.*\\.cpp$")
      olvex_compiled_alone("${_src}" _alone)
      if(NOT _alone)
        list(APPEND _tests "${_src}")
      endif()
    endif()
  endforeach()
  if(_tests)
    olvex_batch_files(${target} ${_tests})
  endif()
endfunction()

# Registers a GoogleTest executable with ctest as OLVEX_TEST_SHARDS shards, so that
# the sanitizer's start-up cost is paid once per shard instead of once per test. A program whose
# tests take long (under the collector's stress most of all) sets OLVEX_SHARDS_<target> to more
# before it is registered, so that no shard comes near the timeout, and OLVEX_TIMEOUT_<target> to a
# longer timeout (seconds) where one test alone takes long there. A program that reads the data
# writer's whole output sets OLVEX_WRITTEN_DATA_<target>: its shards are given the folder the
# WrittenData test writes once per ctest run (OLVEX_WRITTEN_DATA), in place of running the writer
# each (seconds of the sanitized writer per program).
set(OLVEX_TEST_SHARDS 4 CACHE STRING "ctest shards per test executable")
set(OLVEX_WRITTEN_DATA_FOLDER "${CMAKE_BINARY_DIR}/written-data")
function(olvex_add_gtest target)
  cmake_parse_arguments(ARG "" "NO_LEAK_CHECK" "" ${ARGN})
  set(_asan "detect_stack_use_after_return=0")
  if(ARG_NO_LEAK_CHECK)
    string(APPEND _asan ":detect_leaks=0")
  endif()
  olvex_batch_test_sources(${target})
  set(_shards ${OLVEX_TEST_SHARDS})
  if(DEFINED OLVEX_SHARDS_${target})
    set(_shards ${OLVEX_SHARDS_${target}})
  endif()
  set(_timeout 900)
  if(DEFINED OLVEX_TIMEOUT_${target})
    set(_timeout ${OLVEX_TIMEOUT_${target}})
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_shard RANGE 0 ${_last})
    add_test(NAME "${target}/${_shard}" COMMAND ${target} --gtest_color=no)
    set_tests_properties("${target}/${_shard}" PROPERTIES
      TIMEOUT ${_timeout}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_shard};ASAN_OPTIONS=${_asan};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    if(OLVEX_WRITTEN_DATA_${target})
      set_property(TEST "${target}/${_shard}" APPEND PROPERTY FIXTURES_REQUIRED WrittenData)
      set_property(TEST "${target}/${_shard}" APPEND PROPERTY ENVIRONMENT "OLVEX_WRITTEN_DATA=${OLVEX_WRITTEN_DATA_FOLDER}")
    endif()
  endforeach()
endfunction()

define_property(TARGET PROPERTY OLVEX_NO_LEAK_CHECK
  BRIEF_DOCS "LeakSanitizer off for this area's tests"
  FULL_DOCS "Set on areas whose memory is owned by the garbage collector.")

macro(olvex_areas)
  set(_args ${ARGN})
  list(LENGTH _args _n)
  math(EXPR _last "${_n} - 1")
  foreach(_i RANGE 0 ${_last} 2)
    math(EXPR _j "${_i} + 1")
    list(GET _args ${_i} _name)
    list(GET _args ${_j} _dir)
    if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${_dir}")
      olvex_add_area(${_name} ${_dir})
    endif()
  endforeach()
endmacro()
