# The tools that cross-build for Windows, included by cmake/windows_build.cmake:
# tonescript-import.exe, on the melody library (no files), and
# tonescript-check.exe, on the core's reader and the Windows platform's file
# services; tonescript-render.exe, on the core and the render session; all
# with the command line (CLI11) and a Windows side of the one way the tools
# write a file (tools/common/*_windows.cpp).
#
# CLI11, fmt and nlohmann-json are header-only (fmt with FMT_HEADER_ONLY):
# Debian's headers, each in a folder of its own, since the rest of
# /usr/include would shadow mingw-w64's own headers.
set(host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${host_include})
foreach(library CLI fmt nlohmann)
  file(CREATE_LINK /usr/include/${library} ${host_include}/${library}
    SYMBOLIC)
endforeach()
add_library(tonescript_windows_cli11 INTERFACE)
target_include_directories(tonescript_windows_cli11 SYSTEM INTERFACE
  ${host_include})
target_compile_definitions(tonescript_windows_cli11 INTERFACE FMT_HEADER_ONLY)

set(common ${CMAKE_CURRENT_LIST_DIR}/common)
add_library(tonescript_windows_tool_common STATIC
  ${common}/command_line.cpp ${common}/output_file_windows.cpp
  ${common}/player_script_name.cpp ${common}/shown_name.cpp
  ${common}/output_file_shared.cpp ${common}/write_all_windows.cpp
  ${common}/system_reason_windows.cpp)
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

set(check ${CMAKE_CURRENT_LIST_DIR}/check)
set(check_sources json_output.cpp line_analysis.cpp line_warnings.cpp
  pass_picture.cpp quoted_text.cpp read_record.cpp report_output.cpp
  script_check.cpp short_text.cpp summary.cpp text_output.cpp warnings.cpp
  main.cpp fix_line_ends_windows.cpp picture_file.cpp)
list(TRANSFORM check_sources PREPEND ${check}/)
add_executable(tonescript_check_exe ${check_sources})
set_target_properties(tonescript_check_exe PROPERTIES
  OUTPUT_NAME tonescript-check)
target_include_directories(tonescript_check_exe PRIVATE ${check})
target_link_libraries(tonescript_check_exe PRIVATE
  tonescript_windows_tool_common)
tonescript_link_platform(tonescript_check_exe tonescript_windows)
target_link_options(tonescript_check_exe PRIVATE -static)
install(TARGETS tonescript_check_exe DESTINATION .)

# The render's own platform (render_platform.cpp, linked whole, so that its
# clock and speaker are the ones taken) over the Windows platform's file
# services; the WAV file written as libsndfile writes it (pcm_wav.h), for
# want of a libsndfile built for Windows; the length found by a second run
# of the program (length_run_windows.cpp).
set(render ${CMAKE_CURRENT_LIST_DIR}/render)
include(${render}/render_messages.cmake)
set(render_sources length_check.cpp length_run_windows.cpp main.cpp
  pcm_wav.cpp render_options.cpp render_platform.cpp render_run.cpp
  wav_writer_length.cpp wav_writer_windows.cpp)
list(TRANSFORM render_sources PREPEND ${render}/)
add_executable(tonescript_render_exe ${render_sources})
set_target_properties(tonescript_render_exe PROPERTIES
  OUTPUT_NAME tonescript-render)
target_include_directories(tonescript_render_exe PRIVATE ${render})
target_link_libraries(tonescript_render_exe PRIVATE tonescript_render_session
  tonescript_render_messages tonescript_windows_tool_common)
tonescript_link_platform(tonescript_render_exe tonescript_windows)
target_link_options(tonescript_render_exe PRIVATE -static)
install(TARGETS tonescript_render_exe DESTINATION .)
