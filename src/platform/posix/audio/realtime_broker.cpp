#include "platform/posix/audio/realtime_broker.h"

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/posix/audio/realtime_kit.h"

namespace posix {

namespace {

struct Request {
  pid_t thread;
  RealtimeWish wish;
  int nice;
};

// The requests not yet asked.  A player has a few threads, and a new one
// for each reopened output: a request that finds the queue full is
// dropped (the thread runs as ordinary work, as without the service).
constexpr int MostWaiting = 8;

struct Broker {
  std::mutex lock;
  std::condition_variable arrived;
  Request waiting[MostWaiting];
  int count = 0;
  bool started = false;
  bool unreachable = false;  // No service: requests are dropped.
};

// Never destroyed: its thread may still wait for the bus at exit.
Broker& TheBroker() {
  static Broker* broker = new Broker();
  return *broker;
}

void Ask(const Request& request) {
  if (request.wish == RealtimeWish::Realtime &&
      RealtimeKitMakesRealtime(request.thread)) {
    return;
  }
  RealtimeKitRaisesPriority(request.thread, request.nice);
}

void Serve() {
  Broker& broker = TheBroker();
  bool reached = ReachRealtimeKit();
  std::unique_lock<std::mutex> guard(broker.lock);
  if (!reached) {
    broker.unreachable = true;
    broker.count = 0;
    return;
  }
  for (;;) {
    broker.arrived.wait(guard, [&broker] { return broker.count > 0; });
    Request request = broker.waiting[0];
    for (int index = 1; index < broker.count; ++index) {
      broker.waiting[index - 1] = broker.waiting[index];
    }
    --broker.count;
    guard.unlock();
    Ask(request);
    guard.lock();
  }
}

}  // namespace

void AskRealtimeKit(RealtimeWish wish, int nice) {
  Broker& broker = TheBroker();
  pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
  std::lock_guard<std::mutex> guard(broker.lock);
  if (broker.unreachable || broker.count == MostWaiting) return;
  broker.waiting[broker.count++] = {thread, wish, nice};
  broker.arrived.notify_one();
  if (broker.started) return;
  broker.started = true;
  std::thread(Serve).detach();
}

}  // namespace posix
