#include "platform/posix/audio/realtime_kit.h"

#include <dbus/dbus.h>
#include <sched.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/audio/dbus_library.h"

namespace posix {

namespace {

constexpr const char* Service = "org.freedesktop.RealtimeKit1";
constexpr const char* ServicePath = "/org/freedesktop/RealtimeKit1";
constexpr const char* DefaultSystemBus =
    "unix:path=/var/run/dbus/system_bus_socket";
// The service asks the authority on the bus before it answers.
constexpr int CallMilliseconds = 2000;

DBusConnection* bus = nullptr;
// The service's limits, as it says them.
int64_t maxRealtimePriority = 0;
int64_t minNiceLevel = 0;

// The reply to `call` (taken), or null.
DBusMessage* Call(DBusMessage* call) {
  if (call == nullptr) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(
      bus, call, CallMilliseconds, &error);
  dbus_message_unref(call);
  dbus_error_free(&error);
  return reply;
}

// The integer property `name` of the service.
bool Property(const char* name, int64_t* value) {
  DBusMessage* call = dbus_message_new_method_call(
      Service, ServicePath, "org.freedesktop.DBus.Properties", "Get");
  if (call == nullptr) return false;
  DBusMessageIter arguments;
  dbus_message_iter_init_append(call, &arguments);
  const char* interface = Service;
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &name);
  DBusMessage* reply = Call(call);
  if (reply == nullptr) return false;
  DBusMessageIter answer;
  DBusMessageIter variant;
  bool found = dbus_message_iter_init(reply, &answer) &&
               dbus_message_iter_get_arg_type(&answer) == DBUS_TYPE_VARIANT;
  if (found) dbus_message_iter_recurse(&answer, &variant);
  int type = found ? dbus_message_iter_get_arg_type(&variant) : 0;
  if (type == DBUS_TYPE_INT32) {
    dbus_int32_t number = 0;
    dbus_message_iter_get_basic(&variant, &number);
    *value = number;
  } else if (type == DBUS_TYPE_INT64) {
    dbus_int64_t number = 0;
    dbus_message_iter_get_basic(&variant, &number);
    *value = number;
  }
  dbus_message_unref(reply);
  return type == DBUS_TYPE_INT32 || type == DBUS_TYPE_INT64;
}

bool Connect() {
  // The player's own handling of SIGPIPE stays as it is.
  dbus_connection_set_change_sigpipe(false);
  const char* address = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  DBusError error;
  dbus_error_init(&error);
  bus = dbus_connection_open_private(address ? address : DefaultSystemBus,
                                     &error);
  // A bus that goes away must not end the player.
  if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, false);
  bool registered = bus != nullptr && dbus_bus_register(bus, &error);
  dbus_error_free(&error);
  if (registered || bus == nullptr) return registered;
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  bus = nullptr;
  return false;
}

// The service hands out realtime only to a process whose threads cannot
// run longer than it allows without a pause, by both limits.  Past the
// soft limit the kernel sends SIGXCPU, which the player takes as a break
// and ends as for one, its terminal as it found it, before the hard limit
// would kill it: the soft limit is half the hard one.
bool BoundRealtimeRun() {
  int64_t most = 0;
  if (!Property("RTTimeUSecMax", &most) || most <= 1) return false;
  rlimit limit;
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  limit.rlim_max = std::min(limit.rlim_max, static_cast<rlim_t>(most));
  limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max / 2);
  return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// Asks `method` of the service for `thread` with the priority `value`,
// given as D-Bus type `type`.
bool AskForThread(const char* method, pid_t thread, int type,
                  dbus_int32_t value) {
  DBusMessage* call =
      dbus_message_new_method_call(Service, ServicePath, Service, method);
  if (call == nullptr) return false;
  DBusMessageIter arguments;
  dbus_message_iter_init_append(call, &arguments);
  dbus_uint64_t process = static_cast<dbus_uint64_t>(getpid());
  dbus_uint64_t task = static_cast<dbus_uint64_t>(thread);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT64, &process);
  dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT64, &task);
  dbus_message_iter_append_basic(&arguments, type, &value);
  DBusMessage* reply = Call(call);
  if (reply != nullptr) dbus_message_unref(reply);
  return reply != nullptr;
}

}  // namespace

bool ReachRealtimeKit() {
  if (!LoadDbusLibrary() || !Connect()) return false;
  Property("MaxRealtimePriority", &maxRealtimePriority);
  Property("MinNiceLevel", &minNiceLevel);
  return true;
}

bool RealtimeKitMakesRealtime(pid_t thread) {
  static const bool bounded = BoundRealtimeRun();
  int priority = sched_get_priority_min(SCHED_RR);
  if (!bounded || maxRealtimePriority < priority) return false;
  return AskForThread("MakeThreadRealtimeWithPID", thread, DBUS_TYPE_UINT32,
                      priority);
}

bool RealtimeKitRaisesPriority(pid_t thread, int nice) {
  nice = static_cast<int>(std::max<int64_t>(nice, minNiceLevel));
  return AskForThread("MakeThreadHighPriorityWithPID", thread, DBUS_TYPE_INT32,
                      nice);
}

}  // namespace posix
