// Every libpulse function the player calls: return type, name, parameters
// and the arguments passed on.  A call of one not listed here fails to link.
#include "platform/posix/audio/pulse_library.h"

#include <pulse/pulseaudio.h>

#include "platform/posix/audio/shared_library.h"

// Keeps the player's use of libpulse in one list, from which the loader at the end of the list is
// made, so the player can start on a machine without that library. Each entry hands F four
// arguments. The parameters and the arguments stand in parentheses of their own because their
// commas would otherwise split them into further macro arguments: pa_context_new passes "(api,
// name)" as one. The names in the last argument must be those declared in the third, and a
// function without parameters gives (void) and (). Each line but the last ends in a backslash,
// without which the list would stop there.
#define TONESCRIPT_PULSE_FUNCTIONS(F)                                       \
  F(pa_threaded_mainloop*, pa_threaded_mainloop_new, (void), ())            \
  F(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m))       \
  F(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m))       \
  F(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m))       \
  F(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m))       \
  F(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m))     \
  F(pa_mainloop_api*, pa_threaded_mainloop_get_api,                         \
    (pa_threaded_mainloop * m), (m))                                        \
  F(pa_context*, pa_context_new, (pa_mainloop_api * api, const char* name), \
    (api, name))                                                            \
  F(int, pa_context_connect,                                                \
    (pa_context * c, const char* server, pa_context_flags_t flags,          \
     const pa_spawn_api* api),                                              \
    (c, server, flags, api))                                                \
  F(void, pa_context_disconnect, (pa_context * c), (c))                     \
  F(void, pa_context_unref, (pa_context * c), (c))                          \
  F(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))   \
  F(pa_operation*, pa_context_get_server_info,                              \
    (pa_context * c, pa_server_info_cb_t callback, void* data),             \
    (c, callback, data))                                                    \
  F(void, pa_operation_cancel, (pa_operation * o), (o))                     \
  F(void, pa_operation_unref, (pa_operation * o), (o))                      \
  F(pa_stream*, pa_stream_new,                                              \
    (pa_context * c, const char* name, const pa_sample_spec* spec,          \
     const pa_channel_map* map),                                            \
    (c, name, spec, map))                                                   \
  F(int, pa_stream_connect_playback,                                        \
    (pa_stream * s, const char* device, const pa_buffer_attr* attributes,   \
     pa_stream_flags_t flags, const pa_cvolume* volume, pa_stream* sync),   \
    (s, device, attributes, flags, volume, sync))                           \
  F(int, pa_stream_disconnect, (pa_stream * s), (s))                        \
  F(void, pa_stream_unref, (pa_stream * s), (s))                            \
  F(pa_stream_state_t, pa_stream_get_state, (const pa_stream* s), (s))      \
  F(void, pa_stream_set_write_callback,                                     \
    (pa_stream * s, pa_stream_request_cb_t callback, void* data),           \
    (s, callback, data))                                                    \
  F(void, pa_stream_set_moved_callback,                                     \
    (pa_stream * s, pa_stream_notify_cb_t callback, void* data),            \
    (s, callback, data))                                                    \
  F(int, pa_stream_write,                                                   \
    (pa_stream * s, const void* data, size_t bytes, pa_free_cb_t free,      \
     int64_t offset, pa_seek_mode_t seek),                                  \
    (s, data, bytes, free, offset, seek))                                   \
  F(size_t, pa_stream_writable_size, (const pa_stream* s), (s))             \
  F(const pa_timing_info*, pa_stream_get_timing_info, (pa_stream * s), (s)) \
  F(int, pa_stream_get_latency,                                             \
    (pa_stream * s, pa_usec_t * usec, int* negative), (s, usec, negative))

// The list goes in by name, without arguments, so that the macro can apply it with an F of its
// own. The 0 in the file name is the library's binary interface number, which the signatures above
// must fit; the plain libpulse.so is usually installed just with the development files. OpenPulse
// in output_table.cpp calls LoadPulseLibrary before OpenPulseOutput, and a false result skips the
// latter, so OpenFirst moves on from entry 0 to ALSA at entry 1. While no output opens, the
// output's thread comes back here at intervals of about 300 ms or less, so the function has to
// bear repeated calls.
TONESCRIPT_LOADED_LIBRARY(TONESCRIPT_PULSE_FUNCTIONS, "libpulse.so.0",
                          LoadPulseLibrary)
