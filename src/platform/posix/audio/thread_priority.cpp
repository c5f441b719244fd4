#include "platform/posix/audio/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/audio/realtime_broker.h"
#include "platform/posix/monotonic.h"

namespace posix {

namespace {

// The niceness of the player's thread once it plays on a sound card.
constexpr int TimingNice = -10;

// With every core busy an ordinary thread woke up to 25 ms late, a niced
// one up to 5 ms; one run before the machine's ordinary work within a
// millisecond.  The lead covers what the thread got.
constexpr int64_t FavouredLateness = 2 * NanosecondsPerMillisecond;
constexpr int64_t NicedLateness = 6 * NanosecondsPerMillisecond;
constexpr int64_t OrdinaryLateness = 25 * NanosecondsPerMillisecond;

// A user may be allowed realtime scheduling and a raised priority with a
// soft limit below the hard one (RLIMIT_RTPRIO and RLIMIT_NICE, as
// /etc/security/limits.conf or a service manager sets them): the soft
// limit is raised as far as needed and allowed, once, as sound servers'
// clients do, before the first ask.
void RaiseLimit(int resource, rlim_t wanted) {
  rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  setrlimit(resource, &limit);
}

void TakeAllowances() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  RaiseLimit(RLIMIT_RTPRIO,
             static_cast<rlim_t>(sched_get_priority_min(SCHED_FIFO)));
  RaiseLimit(RLIMIT_NICE, static_cast<rlim_t>(20 - TimingNice));
}

bool RunBeforeOrdinaryWork(pthread_t thread, bool before) {
  if (before) TakeAllowances();
  sched_param parameter = {};
  parameter.sched_priority = before ? sched_get_priority_min(SCHED_FIFO) : 0;
  return pthread_setschedparam(thread, before ? SCHED_FIFO : SCHED_OTHER,
                               &parameter) == 0;
}

}  // namespace

void FavourAudioThread() {
  static thread_local bool favoured = false;
  if (favoured) return;
  favoured = true;
  if (!RunBeforeOrdinaryWork(pthread_self(), true)) {
    AskRealtimeKit(RealtimeWish::Realtime, TimingNice);
  }
}

bool AudioThreadsFavoured() {
  int policy = 0;
  sched_param before = {};
  if (pthread_getschedparam(pthread_self(), &policy, &before) != 0) {
    return false;
  }
  if (policy == SCHED_FIFO) return true;
  if (!RunBeforeOrdinaryWork(pthread_self(), true)) return false;
  pthread_setschedparam(pthread_self(), policy, &before);
  return true;
}

bool PlayerThreadPriority::RunBeforeOrdinaryWork(bool before) {
  return posix::RunBeforeOrdinaryWork(thread_, before);
}

int64_t PlayerThreadPriority::Favour() {
  thread_ = pthread_self();
  TakeAllowances();
  favoured_ = RunBeforeOrdinaryWork(true);
  bool niced = setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)),
                           TimingNice) == 0;
  // Not realtime from the service: Watch could not give it back after a
  // run of lines that take no time, and such a run would outlast the
  // bound it sets on a realtime thread's run.
  if (!favoured_ && !niced) {
    AskRealtimeKit(RealtimeWish::HighPriority, TimingNice);
  }
  if (favoured_) return FavouredLateness;
  return niced ? NicedLateness : OrdinaryLateness;
}

void PlayerThreadPriority::Watch() {
  if (!favoured_) return;
  uint64_t sleeps = sleeps_.load();
  bool slept = sleeps != seen_;
  seen_ = sleeps;
  if (!slept && !demoted_) {
    demoted_ = RunBeforeOrdinaryWork(false);
  } else if (slept && demoted_) {
    demoted_ = !RunBeforeOrdinaryWork(true);
  }
}

}  // namespace posix
