# Compile checks: a managed class holding a std::string or std::vector must not compile, and the
# same class holding plain members must (so a broken header cannot pass for a rejection).
set(_check_src "${CMAKE_CURRENT_LIST_DIR}/CompileChecks/ManagedMember.cxx")
foreach(_case IN ITEMS MEMBER_STRING MEMBER_VECTOR MEMBER_PLAIN)
  add_test(NAME RavletCompileCheck.${_case}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -D${_case} -I${CMAKE_SOURCE_DIR} ${_check_src})
  if(_case STREQUAL "MEMBER_PLAIN")
    set_tests_properties(RavletCompileCheck.${_case} PROPERTIES
      FAIL_REGULAR_EXPRESSION "error")
  else()
    set_tests_properties(RavletCompileCheck.${_case} PROPERTIES
      WILL_FAIL FALSE
      PASS_REGULAR_EXPRESSION "managed class must be trivially destructible")
  endif()
endforeach()
