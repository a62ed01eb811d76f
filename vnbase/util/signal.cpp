#include "vnbase/util/signal.h"

const vn_signal_detail::SlotEntryBase* Connection::FindSlot() const noexcept {
    const auto internals = signal.lock();
    return internals ? std::as_const(*internals).FindSlot(id) : nullptr;
}

vn_signal_detail::SlotEntryBase* Connection::FindSlot() noexcept {
    const auto internals = signal.lock();
    return internals ? internals->FindSlot(id) : nullptr;
}

void Connection::Disconnect() noexcept {
    vn_signal_detail::SlotEntryBase* entry = FindSlot();
    if (entry == nullptr) return;
    entry->tracker.reset();
    signal.reset();
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
        Disconnect();
        Connection::operator=(std::move(other));
    }
    return *this;
}

ConnectionBlocker::ConnectionBlocker(Connection& connection) noexcept : connection(connection) {
    const vn_signal_detail::SlotEntryBase* entry = std::as_const(connection).FindSlot();
    // An inner blocker leaves the block to the one that set it.
    active = !(entry != nullptr && entry->IsLive() && entry->blocked);
    if (!active) return;
    if (vn_signal_detail::SlotEntryBase* target = connection.FindSlot()) target->blocked = true;
}

ConnectionBlocker::~ConnectionBlocker() {
    if (!active) return;
    if (vn_signal_detail::SlotEntryBase* target = connection.FindSlot()) target->blocked = false;
}
