include_guard(GLOBAL)
# tonescript_melody: a melody's bytes to a tone script's text, without
# files, for tonescript-import, the fuzz target and the studio alike.  MIDI
# files are decoded by the import's own walk of their structure, which reads
# the tracks side by side in the order of their ticks (portSMF's reader
# reads them one after the other, and would have every note kept until the
# last track is read).  On Linux, tonescript_portsmf_events holds that
# decoding to portSMF's (Debian's library) for the tests and the fuzz
# target.
set(melody_dir ${CMAKE_CURRENT_LIST_DIR})
set(melody_sources
  import_warnings.cpp melody_import.cpp midi_notes.cpp midi_reader.cpp
  midi_structure.cpp midi_timing.cpp rtttl_reader.cpp script_lines.cpp
  short_notes.cpp speaker_pitch.cpp top_voice.cpp)
list(TRANSFORM melody_sources PREPEND ${melody_dir}/)
add_library(tonescript_melody STATIC ${melody_sources})
target_include_directories(tonescript_melody PUBLIC ${melody_dir})
if(NOT EMSCRIPTEN AND NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PORTSMF REQUIRED IMPORTED_TARGET portSMF)
  add_library(tonescript_portsmf_events STATIC
    ${melody_dir}/portsmf_events.cpp)
  target_link_libraries(tonescript_portsmf_events PUBLIC
    tonescript_melody PkgConfig::PORTSMF)
endif()
