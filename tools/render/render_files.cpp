// The render platform's file services: the script is read from the file
// named on the command line, and the stop file is never there.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/posix/errno_map.h"
#include "render_run.h"

namespace render {

namespace {

constexpr uint16_t MaxReadSize = 128;
constexpr ErrorNumber FileNotFound = 2;

ErrorNumber Failed(const char* operation, int error) {
  NoteFileFailure(operation, error);
  return error == EISDIR ? 5 : posix::DosErrorFromErrno(error);
}

}  // namespace
}  // namespace render

// Every open is of the script, the first and then one at the end of each
// pass: the place where the render ends after its last pass.  The name the
// core passes is the script's name cut to 79 characters; the whole name
// given on the command line is opened instead.
ErrorNumber PlatformOpenFile(const char*, FileHandle* handle) {
  render::RenderRun* run = render::CurrentRun();
  if (run->session->ScriptOpened()) render::FinishRender();
  const char* operation = run->session->PassesDone() == 0 ? "open" : "reopen";
  int descriptor = open(run->script.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return render::Failed(operation, errno);
  struct stat status;
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    close(descriptor);
    return render::Failed(operation, error);
  }
  *handle = descriptor;
  return 0;
}

ErrorNumber PlatformOpenProbe(const char*, FileHandle*) {
  return render::FileNotFound;
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  if (capacity > render::MaxReadSize) capacity = render::MaxReadSize;
  ssize_t delivered;
  do {
    delivered = read(handle, buffer, capacity);
  } while (delivered < 0 && errno == EINTR);
  *count = delivered < 0 ? 0 : static_cast<uint16_t>(delivered);
  return delivered < 0 ? render::Failed("read", errno) : 0;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  if (close(handle) != 0 && errno != EINTR) {
    return render::Failed("close", errno);
  }
  return 0;
}
