# Run by CTest before it runs the tests (see qdb_test in QdbTargets.cmake): lists the
# test program's test suites and adds one CTest test per suite, which runs the suite's
# cases in one process. The listing is kept beside the program and made again only
# when the program is newer.
#
# Expects QDB_TEST_PROGRAM, QDB_TEST_WORKING_DIRECTORY and QDB_TEST_SUITES_FILE.

if(NOT EXISTS "${QDB_TEST_PROGRAM}")
  get_filename_component(missing "${QDB_TEST_PROGRAM}" NAME)
  add_test("${missing}_NOT_BUILT" "${missing}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QDB_TEST_SUITES_FILE}" OR "${QDB_TEST_PROGRAM}" IS_NEWER_THAN "${QDB_TEST_SUITES_FILE}")
  # Loading the whole sanitized program takes seconds on a busy machine.
  execute_process(COMMAND "${QDB_TEST_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${QDB_TEST_WORKING_DIRECTORY}" TIMEOUT 120
    OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${QDB_TEST_PROGRAM} failed (${listed}):\n${listing}")
  endif()
  # A suite's line starts in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = T");
  # its cases follow indented.
  string(REGEX MATCHALL "(^|\n)[^ \n][^.\n]*\\." suite_lines "${listing}")
  set(tests "")
  foreach(line IN LISTS suite_lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    string(APPEND tests
      "add_test([==[${suite}]==] [==[${QDB_TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${QDB_TEST_WORKING_DIRECTORY}]==] TIMEOUT 1200)\n")
  endforeach()
  file(WRITE "${QDB_TEST_SUITES_FILE}" "${tests}")
endif()

include("${QDB_TEST_SUITES_FILE}")
