#pragma once

// The libdbus-1 functions the bridge calls, looked up in the library the first time the bridge needs a bus
// rather than linked with the module: libdbus-1 brings libsystemd, libgcrypt and half a dozen more, which
// every process that loads the module paid for, also one that never opens an editor. <dbus/dbus.h> still
// gives the types, macros and constants. Any thread; the first call opens the library.

#include <dbus/dbus.h>

// Each function as X(name), called as Dbus().name for dbus_name.
#define VN_DBUS_FUNCTIONS(X)                   \
    X(threads_init_default)                    \
    X(error_init)                              \
    X(error_free)                              \
    X(bus_set_unique_name)                     \
    X(connection_open_private)                 \
    X(connection_close)                        \
    X(connection_unref)                        \
    X(connection_set_exit_on_disconnect)       \
    X(connection_set_watch_functions)          \
    X(connection_set_timeout_functions)        \
    X(connection_set_dispatch_status_function) \
    X(connection_get_dispatch_status)          \
    X(connection_dispatch)                     \
    X(connection_add_filter)                   \
    X(connection_remove_filter)                \
    X(connection_try_register_fallback)        \
    X(connection_unregister_object_path)       \
    X(connection_send)                         \
    X(connection_send_with_reply)              \
    X(pending_call_set_notify)                 \
    X(pending_call_steal_reply)                \
    X(pending_call_unref)                      \
    X(watch_get_enabled)                       \
    X(watch_get_flags)                         \
    X(watch_get_unix_fd)                       \
    X(watch_handle)                            \
    X(timeout_get_enabled)                     \
    X(timeout_get_interval)                    \
    X(timeout_handle)                          \
    X(message_new_method_call)                 \
    X(message_new_method_return)               \
    X(message_new_error)                       \
    X(message_new_signal)                      \
    X(message_unref)                           \
    X(message_get_type)                        \
    X(message_get_path)                        \
    X(message_get_interface)                   \
    X(message_get_member)                      \
    X(message_get_no_reply)                    \
    X(message_get_args)                        \
    X(message_is_method_call)                  \
    X(message_is_signal)                       \
    X(message_iter_init)                       \
    X(message_iter_init_append)                \
    X(message_iter_get_arg_type)               \
    X(message_iter_get_basic)                  \
    X(message_iter_next)                       \
    X(message_iter_recurse)                    \
    X(message_iter_append_basic)               \
    X(message_iter_open_container)             \
    X(message_iter_close_container)

namespace UI::Native::Atspi {

struct DbusApi {
    /// Every function below was found; when not, all of them are null.
    bool loaded = false;
#define VN_DBUS_MEMBER(name) decltype(&dbus_##name) name = nullptr;
    VN_DBUS_FUNCTIONS(VN_DBUS_MEMBER)
#undef VN_DBUS_MEMBER
};

/// The table, filled on the first call. Without libdbus-1, or with one that lacks a function, `loaded` is
/// false: the bridge then behaves as on a desktop without an accessibility bus.
[[nodiscard]] const DbusApi& Dbus() noexcept;

}  // namespace UI::Native::Atspi
