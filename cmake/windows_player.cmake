# The Windows player beside the Linux build, where mingw-w64 and Wine are
# installed: build/windows/tonescript.exe, cross-built by a build of its own
# (cmake/windows-x86_64.cmake) at every build, so that ctest runs it under
# Wine (tests/windows) from the README's test command.
# The sanitizer and fuzz builds are of the Linux programs alone.
option(TONESCRIPT_WINDOWS "Build tonescript.exe and test it under Wine" ON)
if(NOT TONESCRIPT_WINDOWS OR TONESCRIPT_SANITIZE)
  return()
endif()
find_program(TONESCRIPT_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(TONESCRIPT_WINE wine)
if(NOT TONESCRIPT_MINGW_CXX OR NOT TONESCRIPT_WINE)
  message(STATUS "No mingw-w64 or Wine: tonescript.exe is not built")
  return()
endif()
include(ExternalProject)
ExternalProject_Add(tonescript_windows_player
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/windows-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD OFF)
