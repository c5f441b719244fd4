# The one way to register the Python tests: every test_*.py module of a
# folder becomes one ctest named SUITE.NAME (test_player.py in the e2e suite
# is e2e.player), run with the build folder in TONESCRIPT_BUILD and the
# shared helper package (tests/pylib/testkit) on PYTHONPATH.  A module named
# test_live_*.py plays on a live sound server or a paced capture device and
# carries the label live besides its suite's.
include_guard(GLOBAL)

# tonescript_python_tests(SUITE DIRECTORY dir LABEL label TIMEOUT seconds
#                         [SERIAL name...] [LONG name seconds...])
# TIMEOUT is the most a test of the suite may take, a few times what it
# takes on a busy machine, so that a hang fails soon; LONG gives the tests
# that take longer a bound of their own.  SERIAL names the tests that need
# the machine alone.
function(tonescript_python_tests suite)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY;LABEL;TIMEOUT"
    "SERIAL;LONG")
  if(NOT arg_TIMEOUT)
    message(FATAL_ERROR "tonescript_python_tests(${suite}): no TIMEOUT")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(environment TONESCRIPT_BUILD=${CMAKE_BINARY_DIR}
    PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/pylib PYTHONDONTWRITEBYTECODE=1)
  if(TONESCRIPT_SANITIZE)
    # The programs carry the sanitizers' runtime, which starts before
    # main (testkit.paths.SANITIZED), and leaves the fault signals to the
    # programs' own handlers, as they have them without it.
    list(APPEND environment TONESCRIPT_SANITIZED=1
      ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0)
  endif()
  file(GLOB modules CONFIGURE_DEPENDS ${arg_DIRECTORY}/test_*.py)
  foreach(module ${modules})
    get_filename_component(module_name ${module} NAME_WE)
    string(REGEX REPLACE "^test_" "" name ${module_name})
    set(test ${suite}.${name})
    add_test(NAME ${test}
      COMMAND ${Python3_EXECUTABLE} -m unittest -v ${module_name}
      WORKING_DIRECTORY ${arg_DIRECTORY})
    set(labels ${arg_LABEL})
    if(name MATCHES "^live_")
      list(APPEND labels live)
    endif()
    set(timeout ${arg_TIMEOUT})
    list(FIND arg_LONG ${name} long)
    if(long GREATER -1)
      math(EXPR long "${long} + 1")
      list(GET arg_LONG ${long} timeout)
    endif()
    set_tests_properties(${test} PROPERTIES
      LABELS "${labels}"
      TIMEOUT ${timeout}
      ENVIRONMENT "${environment}")
    if(name IN_LIST arg_SERIAL)
      set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
