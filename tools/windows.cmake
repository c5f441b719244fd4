# The tools that cross-build for Windows, included by cmake/windows_build.cmake:
# tonescript-import.exe, on the melody library (no files), the command line
# (CLI11, header-only) and a Windows side of the one way the tools write a
# file (tools/common/output_file_windows.cpp).  The checker and the render
# stay Linux programs for now (doc/windows.md says what stands in the way).
#
# CLI11 from Debian's headers, in a folder of its own: the rest of
# /usr/include would shadow mingw-w64's own headers.
set(host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${host_include})
file(CREATE_LINK /usr/include/CLI ${host_include}/CLI SYMBOLIC)
add_library(tonescript_windows_cli11 INTERFACE)
target_include_directories(tonescript_windows_cli11 SYSTEM INTERFACE
  ${host_include})

set(common ${CMAKE_CURRENT_LIST_DIR}/common)
add_library(tonescript_windows_tool_common STATIC
  ${common}/command_line.cpp ${common}/output_file_windows.cpp
  ${common}/shown_name.cpp)
target_include_directories(tonescript_windows_tool_common PUBLIC ${common})
target_link_libraries(tonescript_windows_tool_common PUBLIC
  tonescript_windows_cli11)

set(import ${CMAKE_CURRENT_LIST_DIR}/import)
include(${import}/melody.cmake)
add_executable(tonescript_import_exe ${import}/main.cpp
  ${import}/import_options.cpp ${import}/melody_files_windows.cpp)
set_target_properties(tonescript_import_exe PROPERTIES
  OUTPUT_NAME tonescript-import)
target_link_libraries(tonescript_import_exe PRIVATE tonescript_melody
  tonescript_windows_tool_common)
target_link_options(tonescript_import_exe PRIVATE -static)
install(TARGETS tonescript_import_exe DESTINATION .)
