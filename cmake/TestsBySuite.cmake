# The GoogleTest binaries' tests for ctest. One ctest test per GoogleTest test, each in a process
# of its own, by default; with CORVANE_TESTS_BY_SUITE, one per test suite, which runs the suite's
# tests in one process. The AddressSanitizer build takes the latter: a process under it takes a
# third of a second or more to start, which over 1,368 tests was most of that step's test time.
# The ThreadSanitizer build does not: once a test has started a program (QProcess), that process's
# ThreadSanitizer state no longer follows its main thread, so a later test of the same suite would
# be checked blind or reported falsely.
option(CORVANE_TESTS_BY_SUITE "One ctest test per GoogleTest suite rather than per test" OFF)

# corvane_discover_tests(<target> [PROPERTIES <name> <value>...]): as gtest_discover_tests, whose
# other options are passed on when each test is a ctest test of its own.
function(corvane_discover_tests target)
  if(NOT CORVANE_TESTS_BY_SUITE)
    gtest_discover_tests(${target} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PRETTY_VALUES" "DISCOVERY_TIMEOUT" "PROPERTIES")
  set(properties "")
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  # Read by ctest when it starts: the binary lists its tests, and each suite becomes a test.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "\
set(exe [==[$<TARGET_FILE:${target}>]==])
if(NOT EXISTS \"\${exe}\")
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
  set_tests_properties([==[${target}_NOT_BUILT]==] PROPERTIES${properties})
  return()
endif()
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND \"\${exe}\" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR \"\${exe} could not list its tests: \${listed}\")
endif()
string(REGEX MATCHALL \"(^|\\n)[A-Za-z0-9_/]+\\\\.\" suites \"\${listing}\")
foreach(suite IN LISTS suites)
  string(STRIP \"\${suite}\" suite)
  string(REGEX REPLACE \"\\\\.$\" \"\" suite \"\${suite}\")
  add_test(\"\${suite}\" \"\${exe}\" \"--gtest_filter=\${suite}.*\")
  set_tests_properties(\"\${suite}\" PROPERTIES${properties})
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
