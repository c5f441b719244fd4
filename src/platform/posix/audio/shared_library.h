// Loading a sound library at run time.
//
// The player links no sound library: libpulse and libasound bring a dozen
// more with them, whose loading at exec would be most of the process's
// start and leave its first milliseconds without signal handlers.  Each
// library has a loader (pulse_library.h, alsa_library.h) that defines the
// library's functions the outputs call, under their own names, as calls
// through the addresses resolved here; the outputs call the library as if
// it were linked.
#pragma once

#include <cstddef>

namespace posix {

// Opens `soname` and resolves each of `names` into `functions`; false, and
// the library closed again, when it or any name is missing.
bool LoadSharedLibrary(const char* soname, const char* const* names,
                       void** functions, std::size_t count);

}  // namespace posix

// A loader lists its library's functions as F(type, name, parameters,
// arguments) and gives the list to TONESCRIPT_LOADED_LIBRARY, which defines
// each function as a call through the address resolved for it, and `Load`
// (in posix), which loads the library once and tells whether every
// function is there.  A definition whose parameters differ from the
// library's header does not compile.
#define TONESCRIPT_FUNCTION_INDEX(type, name, parameters, arguments) \
  name##_index,
#define TONESCRIPT_FUNCTION_NAME(type, name, parameters, arguments) #name,
#define TONESCRIPT_FUNCTION_FORWARD(type, name, parameters, arguments)   \
  extern "C" type name parameters {                                      \
    return reinterpret_cast<type(*) parameters>(functions[name##_index]) \
        arguments;                                                       \
  }
#define TONESCRIPT_LOADED_LIBRARY(list, soname, Load)                 \
  namespace {                                                         \
  enum Index { list(TONESCRIPT_FUNCTION_INDEX) FunctionCount };       \
  const char* const Names[] = {list(TONESCRIPT_FUNCTION_NAME)};       \
  void* functions[FunctionCount];                                     \
  }                                                                   \
  list(TONESCRIPT_FUNCTION_FORWARD) namespace posix {                 \
    bool Load() {                                                     \
      static const bool loaded =                                      \
          LoadSharedLibrary(soname, Names, functions, FunctionCount); \
      return loaded;                                                  \
    }                                                                 \
  }
