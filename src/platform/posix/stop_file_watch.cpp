#include "platform/posix/stop_file_watch.h"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

#include "platform/posix/stop_probe_name.h"

namespace posix {

namespace {

// Made, moved in, written, or given rights it may now be read with.
constexpr uint32_t Changes =
    IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB;

int watch = -1;
bool tried = false;
bool word = false;
std::string baseName;

void StartWatching() {
  const char* name = StopProbeName();
  if (name[0] == '\0') return;
  tried = true;
  std::string path(name);
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : path.substr(0, slash);
  baseName = slash == std::string::npos ? path : path.substr(slash + 1);
  watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return;
  if (inotify_add_watch(watch, folder.c_str(), Changes | IN_ONLYDIR) < 0) {
    close(watch);
    watch = -1;
  }
}

}  // namespace

int StopFileWatchDescriptor() {
  if (!tried) StartWatching();
  return watch;
}

void HearStopFileWatch() {
  if (watch < 0) return;
  alignas(
      inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      word |= (event->mask & IN_Q_OVERFLOW) != 0 ||
              (event->len > 0 && baseName == event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool StopFileWordCame() {
  bool came = word;
  word = false;
  return came;
}

}  // namespace posix
