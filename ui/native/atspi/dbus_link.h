#pragma once

// One private D-Bus connection driven by the UI thread's run loop: its socket is a source of the loop, its
// time-outs are loop timers, and what arrives is dispatched in loop steps, so nothing ever blocks on the
// bus. Calls take a callback for the reply (or the error a vanished peer or a time-out makes); a connection
// that breaks tells `disconnected` once and answers nothing more. UI thread only.

#include <dbus/dbus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Windowing {
class RunLoop;
}

namespace UI::Native::Atspi {

/// A message reference held for a callback.
using MessagePtr = std::unique_ptr<DBusMessage, void (*)(DBusMessage*)>;
[[nodiscard]] MessagePtr Adopt(DBusMessage* message);

class DBusLink {
public:
    using Reply = std::function<void(DBusMessage* reply)>;  ///< an error message on failure
    /// Runs for each method call or signal that reaches the connection; true when handled.
    using Handler = std::function<bool(DBusMessage* message)>;

    /// Connects to the bus at `address` and says hello; null when the address cannot be reached or libdbus-1
    /// is not there. `ready` runs with the unique name once the bus has answered (empty when it refused).
    [[nodiscard]] static std::unique_ptr<DBusLink> Open(Windowing::RunLoop& loop, const std::string& address,
                                                        std::function<void(const std::string&)> ready);
    ~DBusLink();
    DBusLink(const DBusLink&) = delete;
    DBusLink& operator=(const DBusLink&) = delete;

    /// Sends a call; `reply` runs with the answer (an error message when there is none in `timeoutMs`).
    void Call(DBusMessage* call, int timeoutMs, Reply reply);
    /// Sends without waiting for an answer (replies, signals).
    void Send(DBusMessage* message);
    /// Messages for object paths under `prefix` (and the path itself) go to `handler`.
    bool ServePath(const std::string& prefix, Handler handler);
    /// Every incoming message first (signals such as the bus's own), before path handlers.
    void SetFilter(Handler handler) { filter = std::move(handler); }
    std::function<void()> disconnected;

    [[nodiscard]] const std::string& UniqueName() const noexcept { return uniqueName; }
    [[nodiscard]] bool IsConnected() const noexcept { return connection != nullptr && !broken; }
    [[nodiscard]] DBusConnection* Connection() const noexcept { return connection; }

private:
    DBusLink(Windowing::RunLoop& loop, DBusConnection* connection);
    void Dispatch();
    void Break();

    static dbus_bool_t AddWatch(DBusWatch* watch, void* data);
    static void RemoveWatch(DBusWatch* watch, void* data);
    static void ToggleWatch(DBusWatch* watch, void* data);
    static dbus_bool_t AddTimeout(DBusTimeout* timeout, void* data);
    static void RemoveTimeout(DBusTimeout* timeout, void* data);
    static void ToggleTimeout(DBusTimeout* timeout, void* data);
    static void DispatchStatusChanged(DBusConnection* connection, DBusDispatchStatus status, void* data);
    static DBusHandlerResult Filter(DBusConnection* connection, DBusMessage* message, void* data);
    static DBusHandlerResult PathMessage(DBusConnection* connection, DBusMessage* message, void* data);
    void WatchChanged(DBusWatch* watch);
    void TimeoutChanged(DBusTimeout* timeout);

    Windowing::RunLoop& loop;
    DBusConnection* connection;
    std::string uniqueName;
    bool broken = false;
    bool dispatchPosted = false;
    Handler filter;
    std::map<std::string, Handler> paths;
    std::map<DBusWatch*, int> readWatches;         // watch → descriptor added to the loop
    std::map<DBusWatch*, uint64_t> writeWatches;   // watch → timer that waits for the socket to take more
    std::map<DBusTimeout*, uint64_t> timeouts;     // time-out → loop timer
    std::shared_ptr<DBusLink*> self = std::make_shared<DBusLink*>(this);
};

}  // namespace UI::Native::Atspi
