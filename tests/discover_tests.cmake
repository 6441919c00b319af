# Read by CTest before it runs the tests: adds each test of one GoogleTest program by its name,
# with the prefix, run alone by a filter of its name in the folder `working`. The program's main
# ends with the status 77 where every test that ran was skipped, and that status alone makes a
# skip: the output does not tell one, since a test may show that of a program that it runs, skipped
# checks and all, and fail.
if(NOT EXISTS "${executable}")
  add_test("${target}_NOT_BUILT" "${target}_NOT_BUILT")
  return()
endif()
execute_process(
  COMMAND "${executable}" --gtest_list_tests
  OUTPUT_VARIABLE listed
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${executable} --gtest_list_tests ended with ${status}: ${errors}${listed}; "
                      "run it alone to see why it cannot list its tests")
endif()
# A line "Suite." names the tests of the indented lines under it; a remark after # is dropped.
set(suite "")
string(REPLACE ";" "\\;" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ]+\\.)$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ +([^ ]+)$")
    set(name "${suite}${CMAKE_MATCH_1}")
    if(name MATCHES "(^|\\.)DISABLED_")
      continue()
    endif()
    add_test("${prefix}${name}" "${executable}" "--gtest_filter=${name}")
    set_tests_properties("${prefix}${name}" PROPERTIES WORKING_DIRECTORY "${working}"
                                                       SKIP_RETURN_CODE 77)
  endif()
endforeach()
