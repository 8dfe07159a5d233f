# Helpers that keep every folder's CMakeLists.txt to a few lines.
# Sources are picked up by pattern so that adding a file needs no edit here.

# Libraries and test programs compile their sources thirty-two to a unit (unity build):
# most of a unit's compile time goes on the headers its sources share and on the
# templates they instantiate alike, which a unit parses and generates once. Four units
# of eight storage sources cost 81 s of CPU in the sanitized build, the same sources as
# one unit 56 s.
set(QDB_UNITY_BATCH_SIZE 32)

# qdb_library(<target> DEPS <targets...>): one static library from the .cpp files of
# the current folder and its subfolders (a header-only folder gives an interface
# library); the project root is the include root ("engine/foundation/values/X.h").
# EXCLUDE names subfolders whose sources belong to a program instead.
function(qdb_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QDB_UNITY_BATCH_SIZE})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} ${scope} ${ARG_DEPS})
endfunction()

# qdb_test(<target> DEPS <targets...>): one GoogleTest program from the .cpp files
# of the current folder and its subfolders; every test suite becomes a CTest test, which
# fails rather than waits when it runs past twenty minutes. Sources name their data files
# from QDB_TESTS_DIR, the tests/ folder of the source tree. Its main() comes from
# tests/support, which also lets the program run as a child process of a test.
function(qdb_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} qdb_test_support)
  # The program starts once for each test suite: linked at a fixed address it starts
  # without relocating its pointers first, which halves the start of a sanitized program.
  target_link_options(${target} PRIVATE -no-pie)
  # In the sanitized build the test sources themselves are not optimised and not checked
  # for undefined behaviour: they do little work next to the libraries they call, which
  # keep both, and they compile in about half the time. AddressSanitizer stays on them,
  # which costs little.
  if(QDB_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
  target_compile_definitions(${target} PRIVATE QDB_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  # Test sources are compiled as the libraries' are (a window test alone costs about 13 s
  # of CPU, four of them together 21 s). Names a test file keeps to itself must therefore
  # differ from those of the program's other test files, since a new file shifts which
  # share its unit; helpers that several files need live in a shared header. Precompiled
  # headers gain little here: under clang a window test unit of 56 s of CPU takes 44 s
  # with its Qt and GoogleTest headers precompiled, but building them takes 28 s, and
  # a program has at most three units.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QDB_UNITY_BATCH_SIZE})
  # Each test suite becomes one CTest test that runs its cases in one process: a
  # sanitized program costs over half a second of CPU to start and to check for leaks
  # at its end, paid once per suite (about 460) rather than once per case (about
  # 2,500). CTest lists the suites itself before it runs the tests
  # (QdbAddSuiteTests.cmake).
  set(suites_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${suites_include} CONTENT
"set(QDB_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QDB_TEST_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QDB_TEST_SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/QdbAddSuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites_include})
endfunction()

# qdb_benchmark(<target> <source> DEPS <targets...>)
function(qdb_benchmark target source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
