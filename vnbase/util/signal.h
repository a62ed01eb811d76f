#pragma once

// Tracked multicast notifications. Receivers connect a callable on behalf of a Trackable and are called in
// connection order; a destroyed receiver is skipped and its entry removed later, so receivers need not
// disconnect. A value emitted while the same signal is emitting is queued and delivered after the current
// one, first in, first out. The slot list lives in a shared block that an emission keeps alive, so a receiver
// may destroy the Signal it is called from.
//
// Arguments are values, pointers or constant references; a queued one is kept as a copy.
//
// No locks: each signal is used by one thread at a time. Only the trackers' reference counts are atomic, so a
// tracked object may be released on another thread while an emission runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/container/options.hpp>
#include <boost/container/small_vector.hpp>
#include <boost/function.hpp>

#include "vnbase/util/trackable.h"

namespace vn_signal_detail {

// The part of a slot entry that a Connection reaches without knowing the argument types.
struct SlotEntryBase {
    uint64_t id = 0;
    std::weak_ptr<TrackableInternals> tracker;  // empty after a disconnection
    bool blocked = false;

    /// False once disconnected or once the receiver is destroyed; a dead entry never becomes live again.
    [[nodiscard]] bool IsLive() const noexcept { return !tracker.expired(); }
};

// An entry with its callable, a boost::function<void(Args...)> of the signal's argument types. Held without
// its type, so that the list's code is compiled once rather than once per signature: with a signal per
// property type that was a sixth of all the code the build generated. Shared so that the callable being run
// survives a receiver connecting more receivers, which can move the list's storage in the middle of the call.
struct SlotEntry : SlotEntryBase {
    std::shared_ptr<const void> slot;
};

class SignalInternalsInterface {
public:
    virtual ~SignalInternalsInterface() = default;

    /// The entry with that id, or nullptr. Linear in the number of connections.
    [[nodiscard]] virtual const SlotEntryBase* FindSlot(uint64_t id) const noexcept = 0;
    [[nodiscard]] virtual SlotEntryBase* FindSlot(uint64_t id) noexcept = 0;
};

// Values emitted during an emission, as copies (a referenced argument may not outlive its Emit call).
template <class... Args>
class PendingValues {
public:
    using Value = std::tuple<std::decay_t<Args>...>;

    void Push(const std::decay_t<Args>&... args) { values.emplace_back(args...); }
    [[nodiscard]] bool HasNext() const noexcept { return next < values.size(); }
    // Moved out, so that receivers queueing more values (which may reallocate) cannot touch the one in use.
    [[nodiscard]] Value TakeNext() { return std::move(values[next++]); }

private:
    std::vector<Value> values;
    std::size_t next = 0;
};

// A signal without arguments only needs to know how many emissions are waiting.
template <>
class PendingValues<> {
public:
    void Push() noexcept { ++count; }
    [[nodiscard]] bool HasNext() const noexcept { return count > 0; }
    [[nodiscard]] std::tuple<> TakeNext() noexcept {
        --count;
        return {};
    }

private:
    std::size_t count = 0;
};

// One entry lives inside the block, so a signal with a single receiver allocates no list; growth doubles.
using SlotListOptions = boost::container::small_vector_options<
    boost::container::growth_factor<boost::container::growth_factor_100>>::type;

// The connections of one signal, whatever its argument types (signal.cpp).
class SlotList : public SignalInternalsInterface {
public:
    ~SlotList() override;

    /// The entry with that id, or nullptr. Linear in the number of connections.
    [[nodiscard]] const SlotEntryBase* FindSlot(uint64_t id) const noexcept override;
    [[nodiscard]] SlotEntryBase* FindSlot(uint64_t id) noexcept override;

    /// Appends a live, unblocked entry and returns its id. Throws std::bad_alloc, or std::length_error past
    /// the largest count the list can hold.
    uint64_t AddSlot(std::weak_ptr<TrackableInternals> tracker, std::shared_ptr<const void> slot);

    /// Removes every dead entry; the others, blocked ones included, keep their order.
    void Purge() noexcept;

    /// True when the list has room for one more entry at most: the moment to purge before connecting.
    [[nodiscard]] bool IsFull() const noexcept;
    [[nodiscard]] std::size_t Size() const noexcept;

    /// The callable of entry `index` when its receiver is alive and unblocked, with `alive` then holding the
    /// receiver's tracking block; null otherwise. Read afresh for each call: an earlier receiver may have
    /// connected more and moved the storage.
    [[nodiscard]] std::shared_ptr<const void> LiveSlot(std::size_t index,
                                                       std::shared_ptr<TrackableInternals>& alive) const;

private:
    boost::container::small_vector<SlotEntry, 1, void, SlotListOptions> slots;
    uint64_t nextId = 0;
};

template <class... Args>
class SignalInternals final : public SlotList {
public:
    using Slot = boost::function<void(Args...)>;

    /// Delivers one value to the entries present when it starts. An exception from a receiver (or
    /// boost::bad_function_call from an empty callable) propagates.
    void Invoke(const std::decay_t<Args>&... args) {
        Purge();
        // Entries appended by receivers wait for the next value.
        const std::size_t count = Size();
        for (std::size_t i = 0; i < count; ++i) {
            // `alive` keeps the receiver's tracking block locked until its call returns.
            std::shared_ptr<TrackableInternals> alive;
            const std::shared_ptr<const void> slot = LiveSlot(i, alive);
            if (slot) (*static_cast<const Slot*>(slot.get()))(args...);
        }
    }

    std::optional<PendingValues<Args...>> pending;  // engaged exactly while an emission runs
};

}  // namespace vn_signal_detail

/// Handle of one connection. Holds only a weak reference: it never keeps a signal alive, and destroying it
/// changes nothing.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<vn_signal_detail::SignalInternalsInterface> signal, uint64_t id) noexcept
        : signal(std::move(signal)), id(id) {}

    /// The entry of this connection, or nullptr when the signal is gone or the entry has been purged. The
    /// pointer is valid until the signal's next connection or delivery.
    [[nodiscard]] const vn_signal_detail::SlotEntryBase* FindSlot() const noexcept;
    [[nodiscard]] vn_signal_detail::SlotEntryBase* FindSlot() noexcept;

    /// The receiver is never called again. A second call, or a call after the signal is gone, does nothing.
    void Disconnect() noexcept;

private:
    std::weak_ptr<vn_signal_detail::SignalInternalsInterface> signal;
    uint64_t id = 0;
};

/// A Connection that disconnects when it is destroyed or assigned, for connections that must end with their
/// owner. Movable, not copyable (two owners of one connection would cut it short).
class ScopedConnection : public Connection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection connection) noexcept
        : Connection(std::move(connection)) {}  // NOLINT: implicit
    ScopedConnection(ScopedConnection&&) noexcept = default;
    ScopedConnection& operator=(ScopedConnection&& other) noexcept;
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { Disconnect(); }
};

/// Blocks one connection for its lifetime: the receiver is skipped but stays connected. Nested blockers on
/// one connection unblock it only when the outermost one ends. The Connection must outlive the blocker.
class ConnectionBlocker {
public:
    explicit ConnectionBlocker(Connection& connection) noexcept;
    ~ConnectionBlocker();
    ConnectionBlocker(const ConnectionBlocker&) = delete;
    ConnectionBlocker& operator=(const ConnectionBlocker&) = delete;

private:
    Connection& connection;
    bool active = false;  // this blocker set the block and clears it
};

template <class... Args>
class Signal {
public:
    // The slot list is made by the first connection: most signals (one per property of every window) are
    // never connected, and a list each was most of what making a window allocated.
    Signal() = default;
    // Connections refer to this signal's slot list; a copy or a moved-from signal would break them.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    /// Connects `callable` (anything a boost::function<void(Args...)> accepts) on behalf of `tracker`, which
    /// must be alive; the receiver is never called once the tracker is destroyed. Throws std::bad_alloc or
    /// std::length_error.
    template <class Callable>
    Connection Connect(const Trackable& tracker, Callable&& callable) {
        if (!internals) internals = std::make_shared<Internals>();
        // Reuse the room of dead entries before growing; never while an emission walks the list.
        if (!internals->pending && internals->IsFull()) internals->Purge();
        const uint64_t id = internals->AddSlot(
            tracker.GetTracker(), std::make_shared<const Slot>(std::forward<Callable>(callable)));
        return Connection(internals, id);
    }

    /// Calls every live, unblocked receiver with the value, in connection order. During an emission the value
    /// is queued instead and delivered after the current one. When a receiver throws, the exception leaves
    /// the outermost Emit and the values still queued are discarded; the signal is ready for the next
    /// emission.
    void Emit(Args... args) {
        if (!internals) return;  // never connected
        if (internals->pending) {
            internals->pending->Push(args...);
            return;
        }
        // A receiver may destroy this Signal; the delivery keeps the slot list alive until it ends.
        const std::shared_ptr<Internals> self = internals;
        self->pending.emplace();
        try {
            self->Invoke(args...);
            while (self->pending->HasNext()) {
                auto value = self->pending->TakeNext();
                std::apply([&self](const auto&... queued) { self->Invoke(queued...); }, value);
            }
        } catch (...) {
            self->pending.reset();
            throw;
        }
        self->pending.reset();
    }

private:
    using Internals = vn_signal_detail::SignalInternals<Args...>;
    using Slot = typename Internals::Slot;

    std::shared_ptr<Internals> internals;
};
