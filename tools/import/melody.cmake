include_guard(GLOBAL)
# tonescript_melody: a melody's bytes to a tone script's text, without
# files, for tonescript-import, the fuzz target and the studio alike.  MIDI
# files are read through portSMF: Debian's library natively; in a build
# with emscripten, its reader's source (mfmidi.cpp and mfmidi.h) compiled
# here when TONESCRIPT_PORTSMF_SOURCE names its folder (third_party/portsmf
# when that holds it), else the structure walk's own decoding of the events
# (midi_reader_walked.cpp), which the tests hold to portSMF's.
set(melody_dir ${CMAKE_CURRENT_LIST_DIR})
set(melody_sources
  melody_import.cpp midi_notes.cpp midi_structure.cpp midi_timing.cpp
  rtttl_reader.cpp script_lines.cpp speaker_pitch.cpp top_voice.cpp)
list(TRANSFORM melody_sources PREPEND ${melody_dir}/)
set(vendored_portsmf ${PROJECT_SOURCE_DIR}/third_party/portsmf)
if(EXISTS ${vendored_portsmf}/mfmidi.cpp)
  set(portsmf_default ${vendored_portsmf})
else()
  set(portsmf_default "")
endif()
set(TONESCRIPT_PORTSMF_SOURCE "${portsmf_default}" CACHE PATH
  "portSMF's source folder, for a MIDI reader in the studio")
if(NOT EMSCRIPTEN)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PORTSMF REQUIRED IMPORTED_TARGET portSMF)
  add_library(tonescript_melody STATIC ${melody_sources}
    ${melody_dir}/midi_reader.cpp)
  target_link_libraries(tonescript_melody PUBLIC PkgConfig::PORTSMF)
elseif(TONESCRIPT_PORTSMF_SOURCE)
  add_library(tonescript_melody STATIC ${melody_sources}
    ${melody_dir}/midi_reader.cpp ${TONESCRIPT_PORTSMF_SOURCE}/mfmidi.cpp)
  target_include_directories(tonescript_melody PRIVATE
    ${TONESCRIPT_PORTSMF_SOURCE})
else()
  add_library(tonescript_melody STATIC ${melody_sources}
    ${melody_dir}/midi_reader_walked.cpp)
endif()
target_include_directories(tonescript_melody PUBLIC ${melody_dir})
