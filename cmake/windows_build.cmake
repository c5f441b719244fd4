# The Windows build, included by the top-level CMakeLists.txt when the
# toolchain is Windows' (cmake/windows-x86_64.cmake).
set(BUILD_TESTING OFF)
set(TONESCRIPT_BENCH OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
include_directories(${CMAKE_CURRENT_SOURCE_DIR}/src)
add_subdirectory(src)
include(${CMAKE_CURRENT_SOURCE_DIR}/tools/windows.cmake)

# `cmake --build build-windows --target package`: the zip a Windows user
# unpacks anywhere: tonescript.exe, the README, the licence (which every
# copy carries), the examples and the Markdown docs with the pictures they
# show, the texts with CR LF line ends (Notepad before Windows 10 1809 shows
# LF alone as one long line).  The manual pages stay out: Windows has no
# reader for them.
set(crlf_folder ${CMAKE_BINARY_DIR}/crlf)
# The examples' texts (scripts, ringtones) take CR LF; anything else is
# copied as it is.
file(GLOB examples CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/examples/*)
set(example_texts)
foreach(example ${examples})
  if(example MATCHES "\\.(ra|rtttl|txt)$")
    list(APPEND example_texts ${example})
  else()
    install(FILES ${example} DESTINATION examples)
  endif()
endforeach()
file(GLOB docs CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/doc/*.md)
file(GLOB doc_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.png)
install(FILES ${doc_pictures} DESTINATION doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/pictures DESTINATION doc)
set(crlf_texts)
foreach(text README.md LICENSE ${example_texts} ${docs})
  set(copy ${crlf_folder}/${text})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${text}
            -DOUTPUT=${copy} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${text} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    VERBATIM)
  list(APPEND crlf_texts ${copy})
endforeach()
add_custom_target(crlf_texts ALL DEPENDS ${crlf_texts})
install(FILES ${crlf_folder}/README.md ${crlf_folder}/LICENSE DESTINATION .)
install(DIRECTORY ${crlf_folder}/examples/ DESTINATION examples)
install(DIRECTORY ${crlf_folder}/doc/ DESTINATION doc)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tonescript)
set(CPACK_PACKAGE_VENDOR "tonescript")
set(CPACK_PACKAGE_FILE_NAME tonescript-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
include(CPack)
