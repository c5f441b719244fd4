#include "platform/posix/audio/shared_library.h"

#include <dlfcn.h>

namespace posix {

bool LoadSharedLibrary(const char* soname, const char* const* names,
                       void** functions, std::size_t count) {
  // Local: the symbols stay out of the global scope, so that a plugin the
  // library loads later (ALSA's pulse plugin) binds to the library itself.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  for (std::size_t index = 0; index < count; ++index) {
    functions[index] = dlsym(library, names[index]);
    if (functions[index] != nullptr) continue;
    dlclose(library);
    return false;
  }
  return true;
}

}  // namespace posix
