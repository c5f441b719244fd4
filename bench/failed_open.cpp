// The cost of one failed open of a missing file: the floor under the cost
// of a pass, since every pass probes for the stop file.  Prints
// nanoseconds per open.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double NowSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

int main() {
  const int rounds = 200000;
  double best = 1e9;
  for (int repeat = 0; repeat < 5; repeat++) {
    const double start = NowSeconds();
    for (int i = 0; i < rounds; i++) {
      int fd = open("STPSND.ELE", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) close(fd);
    }
    const double perOpen = (NowSeconds() - start) / rounds;
    if (perOpen < best) best = perOpen;
  }
  std::printf("%.1f\n", best * 1e9);
  return 0;
}
