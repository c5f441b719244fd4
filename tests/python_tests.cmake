# The one way to register the Python tests: every test_*.py module of a
# folder becomes one ctest named SUITE.NAME (test_player.py in the e2e suite
# is e2e.player), run with the build folder in TONESCRIPT_BUILD and the
# shared helper package (tests/pylib/testkit) on PYTHONPATH.
include_guard(GLOBAL)

# tonescript_python_tests(SUITE DIRECTORY dir LABEL label TIMEOUT seconds
#                         [SERIAL name...])
# SERIAL names the tests that need the machine alone.
function(tonescript_python_tests suite)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIRECTORY;LABEL;TIMEOUT" "SERIAL")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  file(GLOB modules CONFIGURE_DEPENDS ${arg_DIRECTORY}/test_*.py)
  foreach(module ${modules})
    get_filename_component(module_name ${module} NAME_WE)
    string(REGEX REPLACE "^test_" "" name ${module_name})
    set(test ${suite}.${name})
    add_test(NAME ${test}
      COMMAND ${Python3_EXECUTABLE} -m unittest -v ${module_name}
      WORKING_DIRECTORY ${arg_DIRECTORY})
    set_tests_properties(${test} PROPERTIES
      LABELS ${arg_LABEL}
      TIMEOUT ${arg_TIMEOUT}
      ENVIRONMENT "TONESCRIPT_BUILD=${CMAKE_BINARY_DIR};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/pylib;PYTHONDONTWRITEBYTECODE=1")
    if(name IN_LIST arg_SERIAL)
      set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
