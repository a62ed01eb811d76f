/*
 * Ties a private libdbus connection to the run loop, so that replies arrive as callbacks and
 * nobody waits for them. libdbus announces its watches and time-outs through the static callbacks,
 * which turn them into loop sources and timers. When those fire, libdbus reads or writes, and
 * Dispatch hands the queued messages to the filter, the path handlers and the waiting replies. A
 * handler may destroy the link, so deferred work holds only a weak reference to the cell `self`,
 * which the destructor sets to null. No lock guards the members.
 */
#include "ui/native/atspi/dbus_link.h"

#include <poll.h>

#include <mutex>
#include <utility>

#include "platform/windowing/run_loop.h"
#include "ui/native/atspi/dbus_api.h"

namespace UI::Native::Atspi {

namespace {

constexpr uint32_t kWritePollMs = 5;
constexpr int kDispatchBatch = 64;

// Asks without waiting. An error or a hang-up counts as writable too, so that libdbus gets to run
// into it instead of being polled around it for good.
bool Writable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

}  // namespace

// Takes over the caller's reference without adding one, so the caller must not unref the message
// as well.
MessagePtr Adopt(DBusMessage* message) {
    return MessagePtr(message, [](DBusMessage* m) {
        if (m) Dbus().message_unref(m);
    });
}

// Returns before the bus has given a name; `ready` hears of it later. Null means no library or no
// connection, and `ready` is then not called. If Hello cannot even be sent, `ready` runs before
// this returns.
std::unique_ptr<DBusLink> DBusLink::Open(Windowing::RunLoop& loop, const std::string& address,
                                         std::function<void(const std::string&)> ready) {
    if (!Dbus().loaded) return nullptr;
    // Once per process, for a host that also talks D-Bus from other threads.
    static std::once_flag threads;
    std::call_once(threads, [] { Dbus().threads_init_default(); });
    DBusError error;
    Dbus().error_init(&error);
    // Private, so that closing it and setting its callbacks cannot disturb other users of libdbus
    // in the process.
    DBusConnection* connection = Dbus().connection_open_private(address.c_str(), &error);
    Dbus().error_free(&error);
    if (connection == nullptr) return nullptr;
    // A lost bus must never end the process it is loaded into.
    Dbus().connection_set_exit_on_disconnect(connection, FALSE);
    std::unique_ptr<DBusLink> link(new DBusLink(loop, connection));
    DBusMessage* hello = Dbus().message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "Hello");
    // A plain pointer is enough: Call drops a late reply once the link is gone.
    DBusLink* raw = link.get();
    // The library's default time-out: a loaded bus can take seconds to greet a new connection.
    link->Call(hello, DBUS_TIMEOUT_USE_DEFAULT, [raw, ready = std::move(ready)](DBusMessage* reply) {
        const char* name = nullptr;
        if (Dbus().message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            Dbus().message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
            name != nullptr) {
            raw->uniqueName = name;
            // Hello was sent by hand, because dbus_bus_register would block for the answer;
            // libdbus therefore has to be told the name.
            Dbus().bus_set_unique_name(raw->connection, name);
        }
        if (ready) ready(raw->uniqueName);
    });
    Dbus().message_unref(hello);
    return link;
}

// libdbus may call AddWatch for existing watches from inside these setters, so the members must be
// ready by then. It keeps `this` as a bare pointer, which is why the destructor has to take every
// callback back.
DBusLink::DBusLink(Windowing::RunLoop& loop, DBusConnection* connection) : loop(loop), connection(connection) {
    Dbus().connection_set_watch_functions(connection, &DBusLink::AddWatch, &DBusLink::RemoveWatch,
                                          &DBusLink::ToggleWatch, this, nullptr);
    Dbus().connection_set_timeout_functions(connection, &DBusLink::AddTimeout, &DBusLink::RemoveTimeout,
                                            &DBusLink::ToggleTimeout, this, nullptr);
    Dbus().connection_set_dispatch_status_function(connection, &DBusLink::DispatchStatusChanged, this,
                                                   nullptr);
    Dbus().connection_add_filter(connection, &DBusLink::Filter, this, nullptr);
}

// Clearing the cell comes first: posted steps, timers and replies that run from now on find null
// and leave the link alone.
DBusLink::~DBusLink() {
    *self = nullptr;
    for (const auto& [prefix, handler] : paths)
        Dbus().connection_unregister_object_path(connection, prefix.c_str());
    // Gone before the close, so that the disconnection cannot call the owner back from a link
    // being destroyed.
    Dbus().connection_remove_filter(connection, &DBusLink::Filter, this);
    // A private connection has to be disconnected before its last reference goes; a broken one
    // already is.
    if (!broken) Dbus().connection_close(connection);
    // Closing removes the watches and time-outs through the callbacks; none may reach this object after.
    Dbus().connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    Dbus().connection_set_timeout_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    Dbus().connection_set_dispatch_status_function(connection, nullptr, nullptr, nullptr);
    // Sweeps up what no remove callback took away, so the loop keeps no source or timer of this
    // link.
    for (const auto& [watch, fd] : readWatches) loop.RemoveSource(fd);
    for (const auto& [watch, timer] : writeWatches) loop.RemoveTimer(timer);
    for (const auto& [timeout, timer] : timeouts) loop.RemoveTimer(timer);
    Dbus().connection_unref(connection);
}

// ---- the loop's side ---------------------------------------------------------------------------------------

dbus_bool_t DBusLink::AddWatch(DBusWatch* watch, void* data) {
    static_cast<DBusLink*>(data)->WatchChanged(watch);
    return TRUE;
}

// Also the first step of WatchChanged, so a watch that is in neither map is fine. Both maps are
// searched because one watch can carry both flags.
void DBusLink::RemoveWatch(DBusWatch* watch, void* data) {
    auto* link = static_cast<DBusLink*>(data);
    if (const auto read = link->readWatches.find(watch); read != link->readWatches.end()) {
        link->loop.RemoveSource(read->second);
        link->readWatches.erase(read);
    }
    if (const auto write = link->writeWatches.find(watch); write != link->writeWatches.end()) {
        link->loop.RemoveTimer(write->second);
        link->writeWatches.erase(write);
    }
}

void DBusLink::ToggleWatch(DBusWatch* watch, void* data) { static_cast<DBusLink*>(data)->WatchChanged(watch); }

// Adding and toggling both end here: the old registration is dropped and a new one made from the
// current flags, so no watch is registered twice. A disabled watch stays out of the loop.
void DBusLink::WatchChanged(DBusWatch* watch) {
    RemoveWatch(watch, this);
    if (!Dbus().watch_get_enabled(watch)) return;
    const int fd = Dbus().watch_get_unix_fd(watch);
    const unsigned flags = Dbus().watch_get_flags(watch);
    const std::weak_ptr<DBusLink*> weak = self;
    if (flags & DBUS_WATCH_READABLE) {
        readWatches[watch] = fd;
        loop.AddSource(
            fd,
            [weak, watch] {
                // Holding the cell over the call below keeps it readable, so a link destroyed in
                // the meantime shows as null.
                const auto alive = weak.lock();
                if (!alive || *alive == nullptr) return;
                DBusLink* link = *alive;
                Dbus().watch_handle(watch, DBUS_WATCH_READABLE);
                if (*alive != nullptr) link->Dispatch();
            },
            [weak] {
                // Tells whether messages already read off the socket still wait in libdbus's
                // queue, which the descriptor cannot show.
                const auto alive = weak.lock();
                return alive && *alive != nullptr && !(*alive)->broken &&
                       Dbus().connection_get_dispatch_status((*alive)->connection) ==
                           DBUS_DISPATCH_DATA_REMAINS;
            });
    }
    if (flags & DBUS_WATCH_WRITABLE) {
        // The loop watches descriptors for reading only: a full socket is polled until it takes more.
        writeWatches[watch] = loop.AddTimer(kWritePollMs, [weak, watch, fd] {
            const auto alive = weak.lock();
            if (!alive || *alive == nullptr || !Writable(fd)) return;
            Dbus().watch_handle(watch, DBUS_WATCH_WRITABLE);
        });
    }
}

dbus_bool_t DBusLink::AddTimeout(DBusTimeout* timeout, void* data) {
    static_cast<DBusLink*>(data)->TimeoutChanged(timeout);
    return TRUE;
}

void DBusLink::RemoveTimeout(DBusTimeout* timeout, void* data) {
    auto* link = static_cast<DBusLink*>(data);
    if (const auto found = link->timeouts.find(timeout); found != link->timeouts.end()) {
        link->loop.RemoveTimer(found->second);
        link->timeouts.erase(found);
    }
}

void DBusLink::ToggleTimeout(DBusTimeout* timeout, void* data) { static_cast<DBusLink*>(data)->TimeoutChanged(timeout); }

void DBusLink::TimeoutChanged(DBusTimeout* timeout) {
    RemoveTimeout(timeout, this);
    if (!Dbus().timeout_get_enabled(timeout)) return;
    const std::weak_ptr<DBusLink*> weak = self;
    const int interval = Dbus().timeout_get_interval(timeout);
    // An interval of 0 becomes 1 ms.
    timeouts[timeout] = loop.AddTimer(static_cast<uint32_t>(interval > 0 ? interval : 1), [weak, timeout] {
        const auto alive = weak.lock();
        if (!alive || *alive == nullptr) return;
        DBusLink* link = *alive;
        Dbus().timeout_handle(timeout);
        // A call that ran out of time gets its error reply through the queue, so the queue is
        // served right away.
        if (*alive != nullptr) link->Dispatch();
    });
}

void DBusLink::DispatchStatusChanged(DBusConnection*, DBusDispatchStatus status, void* data) {
    auto* link = static_cast<DBusLink*>(data);
    // One posted step at a time, however often libdbus reports. The step clears the flag before it
    // dispatches, so that Dispatch can post the next one.
    if (status != DBUS_DISPATCH_DATA_REMAINS || link->dispatchPosted) return;
    link->dispatchPosted = true;
    // Not from inside libdbus's own call: the next loop step dispatches.
    link->loop.Post([weak = std::weak_ptr<DBusLink*>(link->self)] {
        const auto alive = weak.lock();
        if (!alive || *alive == nullptr) return;
        (*alive)->dispatchPosted = false;
        (*alive)->Dispatch();
    });
}

// Each turn delivers at most one message. With 150 waiting, successive steps take 64, 64 and 22.
void DBusLink::Dispatch() {
    const std::weak_ptr<DBusLink*> weak = self;
    // A batch per step, so a flood of calls cannot hold the UI thread; the rest waits for the next step.
    for (int i = 0; i < kDispatchBatch; ++i) {
        if (broken) return;
        const DBusDispatchStatus status = Dbus().connection_dispatch(connection);
        const auto alive = weak.lock();
        // From here on not even `connection` may be read, as it is a member of the link.
        if (!alive || *alive == nullptr) return;  // a handler let go of the link
        if (status != DBUS_DISPATCH_DATA_REMAINS) return;
    }
    // Goes through the flag, so no second step is posted if libdbus asked for one during the
    // batch.
    DispatchStatusChanged(connection, DBUS_DISPATCH_DATA_REMAINS, this);
}

// Tells the owner once at most. `broken` is set first, so a nested call returns and a destructor
// run from the callback skips the close.
void DBusLink::Break() {
    if (broken) return;
    broken = true;
    if (disconnected) {
        // Last: the owner may let go of this link from here.
        const auto notify = std::exchange(disconnected, {});
        // Called from a local, since the member would die with the link while still running.
        notify();
    }
}

// ---- messages ----------------------------------------------------------------------------------------------

DBusHandlerResult DBusLink::Filter(DBusConnection*, DBusMessage* message, void* data) {
    auto* link = static_cast<DBusLink*>(data);
    if (Dbus().message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        // The link may be gone after this, so the return below uses nothing of it.
        link->Break();
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (link->filter && link->filter(message)) return DBUS_HANDLER_RESULT_HANDLED;
    // Passes the message on to the path handlers; a method call that nobody takes gets an error
    // reply from libdbus.
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusHandlerResult DBusLink::PathMessage(DBusConnection*, DBusMessage* message, void* data) {
    const auto* handler = static_cast<const Handler*>(data);
    return (*handler)(message) ? DBUS_HANDLER_RESULT_HANDLED : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Serves the prefix and the paths below it. A prefix already served gives false and keeps its
// first handler.
bool DBusLink::ServePath(const std::string& prefix, Handler handler) {
    auto [entry, added] = paths.emplace(prefix, std::move(handler));
    if (!added) return false;
    static const DBusObjectPathVTable vtable{nullptr, &DBusLink::PathMessage, nullptr, nullptr, nullptr, nullptr};
    DBusError error;
    Dbus().error_init(&error);
    // libdbus keeps the address of the stored handler, so the entries of `paths` must not move
    // while registered.
    const bool ok =
        Dbus().connection_try_register_fallback(connection, prefix.c_str(), &vtable, &entry->second, &error);
    Dbus().error_free(&error);
    // Otherwise the destructor would unregister a path that never was registered.
    if (!ok) paths.erase(entry);
    return ok;
}

// Without a connection the message is dropped silently. The caller keeps its own reference either
// way.
void DBusLink::Send(DBusMessage* message) {
    if (!IsConnected()) return;
    Dbus().connection_send(connection, message, nullptr);
}

// The reply may run before this returns, when nothing could be sent, and does not run at all once
// the link is gone.
void DBusLink::Call(DBusMessage* call, int timeoutMs, Reply reply) {
    DBusPendingCall* pending = nullptr;
    // libdbus can report success and still leave `pending` null when the connection is already
    // down, hence the separate check.
    if (!IsConnected() || !Dbus().connection_send_with_reply(connection, call, &pending, timeoutMs) ||
        pending == nullptr) {
        // No call could be made: answered at once with an error, as a lost peer would be.
        DBusMessage* failure = Dbus().message_new_error(call, DBUS_ERROR_DISCONNECTED, "not connected");
        if (reply) reply(failure);
        if (failure != nullptr) Dbus().message_unref(failure);
        return;
    }
    struct Context {
        std::weak_ptr<DBusLink*> link;
        Reply reply;
    };
    // Owned by libdbus from the next call on, which frees it through the last argument.
    auto* context = new Context{self, std::move(reply)};
    Dbus().pending_call_set_notify(
        pending,
        [](DBusPendingCall* done, void* data) {
            auto* ctx = static_cast<Context*>(data);
            // Stealing hands over the reference, so it is dropped below even if nobody listens. A
            // time-out arrives here as an error message.
            DBusMessage* answer = Dbus().pending_call_steal_reply(done);
            // A link being closed completes its calls: nobody is there to hear of them.
            const auto alive = ctx->link.lock();
            if (answer != nullptr && alive && *alive != nullptr && ctx->reply) ctx->reply(answer);
            if (answer != nullptr) Dbus().message_unref(answer);
        },
        context, [](void* data) { delete static_cast<Context*>(data); });
    // libdbus holds its own reference until the call completes.
    Dbus().pending_call_unref(pending);
}

}  // namespace UI::Native::Atspi
