# Fails unless the QtTest suite SUITE has exactly the test functions in the list NAMED, so that a
# suite run as named functions runs each of its functions.
#
#   cmake -DSUITE=path/to/suite -DNAMED="a;b;c" -P suite-functions.cmake
execute_process(COMMAND ${SUITE} -functions OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SUITE} -functions failed (${status})")
endif()
string(REGEX MATCHALL "[A-Za-z_0-9]+\\(\\)" functions "${listing}")
list(TRANSFORM functions REPLACE "\\(\\)$" "")
list(REMOVE_ITEM functions initTestCase cleanupTestCase init cleanup)
list(SORT functions)
set(named ${NAMED})
list(SORT named)
if(NOT functions STREQUAL named)
    message(FATAL_ERROR "The suite's functions: ${functions}\nNamed to run: ${named}")
endif()
message(STATUS "Every function of the suite is named to run: ${functions}")
