// Every libasound function the player calls: return type, name, parameters
// and the arguments passed on.  A call of one not listed here fails to link.
#include "platform/posix/audio/alsa_library.h"

#include <alsa/asoundlib.h>

#include "platform/posix/audio/shared_library.h"

// Keeps the ALSA functions the player uses in one list macro, which the end of the file hands to
// TONESCRIPT_LOADED_LIBRARY with the library's file name. F is applied once per entry and takes
// four arguments. The parentheses keep each list whole: snd_pcm_open would otherwise split into
// ten arguments (type, name, four parameters, four values). The values must stay in parameter
// order, since swapping size and period in snd_pcm_get_params, both of one type, would still
// compile. Backslashes join the entries into one line, so a line comment inside would swallow
// those after it, and a new last entry needs a backslash on the line before it.
#define TONESCRIPT_ALSA_FUNCTIONS(F)                                           \
  F(int, snd_lib_error_set_handler, (snd_lib_error_handler_t handler),         \
    (handler))                                                                 \
  F(int, snd_pcm_open,                                                         \
    (snd_pcm_t * *pcm, const char* name, snd_pcm_stream_t stream, int mode),   \
    (pcm, name, stream, mode))                                                 \
  F(int, snd_pcm_close, (snd_pcm_t * pcm), (pcm))                              \
  F(int, snd_pcm_hw_params_malloc, (snd_pcm_hw_params_t * *hardware),          \
    (hardware))                                                                \
  F(void, snd_pcm_hw_params_free, (snd_pcm_hw_params_t * hardware),            \
    (hardware))                                                                \
  F(int, snd_pcm_hw_params_any,                                                \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware), (pcm, hardware))        \
  F(int, snd_pcm_hw_params_set_access,                                         \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware,                          \
     snd_pcm_access_t access),                                                 \
    (pcm, hardware, access))                                                   \
  F(int, snd_pcm_hw_params_test_format,                                        \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware,                          \
     snd_pcm_format_t format),                                                 \
    (pcm, hardware, format))                                                   \
  F(int, snd_pcm_hw_params_set_format,                                         \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware,                          \
     snd_pcm_format_t format),                                                 \
    (pcm, hardware, format))                                                   \
  F(int, snd_pcm_hw_params_set_channels,                                       \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware, unsigned int channels),  \
    (pcm, hardware, channels))                                                 \
  F(int, snd_pcm_hw_params_set_rate,                                           \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware, unsigned int rate,       \
     int direction),                                                           \
    (pcm, hardware, rate, direction))                                          \
  F(int, snd_pcm_hw_params_set_period_size_near,                               \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware,                          \
     snd_pcm_uframes_t * frames, int* direction),                              \
    (pcm, hardware, frames, direction))                                        \
  F(int, snd_pcm_hw_params_set_buffer_size_near,                               \
    (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware,                          \
     snd_pcm_uframes_t * frames),                                              \
    (pcm, hardware, frames))                                                   \
  F(int, snd_pcm_hw_params, (snd_pcm_t * pcm, snd_pcm_hw_params_t * hardware), \
    (pcm, hardware))                                                           \
  F(int, snd_pcm_get_params,                                                   \
    (snd_pcm_t * pcm, snd_pcm_uframes_t * size, snd_pcm_uframes_t * period),   \
    (pcm, size, period))                                                       \
  F(int, snd_pcm_sw_params_malloc, (snd_pcm_sw_params_t * *software),          \
    (software))                                                                \
  F(void, snd_pcm_sw_params_free, (snd_pcm_sw_params_t * software),            \
    (software))                                                                \
  F(int, snd_pcm_sw_params_current,                                            \
    (snd_pcm_t * pcm, snd_pcm_sw_params_t * software), (pcm, software))        \
  F(int, snd_pcm_sw_params_set_start_threshold,                                \
    (snd_pcm_t * pcm, snd_pcm_sw_params_t * software,                          \
     snd_pcm_uframes_t frames),                                                \
    (pcm, software, frames))                                                   \
  F(int, snd_pcm_sw_params_set_avail_min,                                      \
    (snd_pcm_t * pcm, snd_pcm_sw_params_t * software,                          \
     snd_pcm_uframes_t frames),                                                \
    (pcm, software, frames))                                                   \
  F(int, snd_pcm_sw_params, (snd_pcm_t * pcm, snd_pcm_sw_params_t * software), \
    (pcm, software))                                                           \
  F(int, snd_pcm_prepare, (snd_pcm_t * pcm), (pcm))                            \
  F(int, snd_pcm_recover, (snd_pcm_t * pcm, int error, int silent),            \
    (pcm, error, silent))                                                      \
  F(snd_pcm_sframes_t, snd_pcm_avail_update, (snd_pcm_t * pcm), (pcm))         \
  F(snd_pcm_sframes_t, snd_pcm_writei,                                         \
    (snd_pcm_t * pcm, const void* samples, snd_pcm_uframes_t frames),          \
    (pcm, samples, frames))                                                    \
  F(int, snd_pcm_delay, (snd_pcm_t * pcm, snd_pcm_sframes_t * frames),         \
    (pcm, frames))                                                             \
  F(int, snd_pcm_drop, (snd_pcm_t * pcm), (pcm))                               \
  F(int, snd_pcm_poll_descriptors,                                             \
    (snd_pcm_t * pcm, struct pollfd * descriptors, unsigned int space),        \
    (pcm, descriptors, space))                                                 \
  F(int, snd_pcm_poll_descriptors_revents,                                     \
    (snd_pcm_t * pcm, struct pollfd * descriptors, unsigned int count,         \
     unsigned short* events),                                                  \
    (pcm, descriptors, count, events))

TONESCRIPT_LOADED_LIBRARY(TONESCRIPT_ALSA_FUNCTIONS, "libasound.so.2",
                          LoadAlsaLibrary)
