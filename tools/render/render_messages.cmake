include_guard(GLOBAL)
# tonescript_render_messages: what a render says of its length, for
# tonescript-render and the studio's Download WAV alike (render_messages.h).
add_library(tonescript_render_messages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/render_messages.cpp)
target_include_directories(tonescript_render_messages PUBLIC
  ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tonescript_render_messages PUBLIC
  tonescript_render_session)
