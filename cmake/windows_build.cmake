# The Windows build, included by the top-level CMakeLists.txt when the
# toolchain is Windows' (cmake/windows-x86_64.cmake).
set(BUILD_TESTING OFF)
set(TONESCRIPT_BENCH OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/src)
add_subdirectory(src)
