# olvex_fuzz_target(<program> <entry source>
#                   LIBRARIES <libraries...> [SOURCES <extra sources...>]
#                   INPUTS <folders or files...> [NO_LEAK_CHECK])
#
# Builds a fuzz target two ways from the one entry source (LLVMFuzzerTestOneInput):
#   <program>         the libFuzzer program, with clang only (libFuzzer comes with clang);
#   <program>_replay  a plain program, with any compiler, that hands every file of INPUTS (the
#                     seed corpus and the saved crash inputs) to the entry once; registered with
#                     ctest as <folder>Replay, so every CI run replays them under the sanitizers.
# SOURCES go into the replay program only (a seed writer, say: `<program>_replay --write-seeds`).
# Relative INPUTS are taken from the calling folder. The target `fuzz_targets` builds both programs of
# every fuzz target (the fuzz preset builds only it).
include_guard(GLOBAL)

function(olvex_fuzz_target program entry)
  cmake_parse_arguments(ARG "NO_LEAK_CHECK" "" "LIBRARIES;SOURCES;INPUTS" ${ARGN})
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${program} "${entry}")
    target_link_libraries(${program} PRIVATE ${ARG_LIBRARIES})
    target_compile_options(${program} PRIVATE -fsanitize=fuzzer)
    target_link_options(${program} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${program})
  endif()

  add_executable(${program}_replay "${entry}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FuzzReplayMain.cpp" ${ARG_SOURCES})
  target_link_libraries(${program}_replay PRIVATE ${ARG_LIBRARIES})
  add_dependencies(fuzz_targets ${program}_replay)

  set(_inputs "")
  foreach(_input IN LISTS ARG_INPUTS)
    get_filename_component(_input "${_input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND _inputs "${_input}")
  endforeach()
  get_filename_component(_folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(_asan "detect_stack_use_after_return=0")
  if(ARG_NO_LEAK_CHECK)
    string(APPEND _asan ":detect_leaks=0")
  endif()
  add_test(NAME "${_folder}Replay" COMMAND ${program}_replay ${_inputs})
  set_tests_properties("${_folder}Replay" PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=${_asan};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
