// Every libdbus function the player calls: return type, name, parameters
// and the arguments passed on.  A call of one not listed here fails to link.
#include "platform/posix/audio/dbus_library.h"

#include <dbus/dbus.h>

#include "platform/posix/audio/shared_library.h"

// Each entry hands F four arguments. The parameter list and the argument list stand in brackets of
// their own so that their commas don't split them: dbus_bus_register passes (connection, error) as
// one argument. Types must agree with the prototypes in dbus/dbus.h, and the arguments must repeat
// the parameter names in order. A variadic function such as dbus_message_append_args does not fit
// this form, since its extra arguments have no names to pass on; the iterator calls build a
// message with fixed parameters instead. A connection from dbus_connection_open_private needs
// dbus_connection_close before its last dbus_connection_unref, so both are listed.
#define TONESCRIPT_DBUS_FUNCTIONS(F)                                          \
  F(void, dbus_connection_set_change_sigpipe, (dbus_bool_t will_modify),      \
    (will_modify))                                                            \
  F(DBusConnection*, dbus_connection_open_private,                            \
    (const char* address, DBusError* error), (address, error))                \
  F(dbus_bool_t, dbus_bus_register,                                           \
    (DBusConnection * connection, DBusError * error), (connection, error))    \
  F(void, dbus_connection_set_exit_on_disconnect,                             \
    (DBusConnection * connection, dbus_bool_t exit), (connection, exit))      \
  F(void, dbus_connection_close, (DBusConnection * connection), (connection)) \
  F(void, dbus_connection_unref, (DBusConnection * connection), (connection)) \
  F(DBusMessage*, dbus_connection_send_with_reply_and_block,                  \
    (DBusConnection * connection, DBusMessage * message, int timeout,         \
     DBusError* error),                                                       \
    (connection, message, timeout, error))                                    \
  F(void, dbus_error_init, (DBusError * error), (error))                      \
  F(void, dbus_error_free, (DBusError * error), (error))                      \
  F(DBusMessage*, dbus_message_new_method_call,                               \
    (const char* destination, const char* path, const char* interface,        \
     const char* method),                                                     \
    (destination, path, interface, method))                                   \
  F(void, dbus_message_unref, (DBusMessage * message), (message))             \
  F(void, dbus_message_iter_init_append,                                      \
    (DBusMessage * message, DBusMessageIter * iter), (message, iter))         \
  F(dbus_bool_t, dbus_message_iter_append_basic,                              \
    (DBusMessageIter * iter, int type, const void* value),                    \
    (iter, type, value))                                                      \
  F(dbus_bool_t, dbus_message_iter_init,                                      \
    (DBusMessage * message, DBusMessageIter * iter), (message, iter))         \
  F(int, dbus_message_iter_get_arg_type, (DBusMessageIter * iter), (iter))    \
  F(void, dbus_message_iter_recurse,                                          \
    (DBusMessageIter * iter, DBusMessageIter * sub), (iter, sub))             \
  F(void, dbus_message_iter_get_basic, (DBusMessageIter * iter, void* value), \
    (iter, value))

// The list goes in by name alone: a function-like macro with no bracket after it stays unexpanded
// until it is applied to an F. The file name carries the library's ABI number, 3, so a libdbus
// with another binary interface is not picked up by mistake.
TONESCRIPT_LOADED_LIBRARY(TONESCRIPT_DBUS_FUNCTIONS, "libdbus-1.so.3",
                          LoadDbusLibrary)
