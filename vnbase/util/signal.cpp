/*
 * Holds the part of signals that does not depend on argument types: the list of entries, and the
 * handles that disconnect or block one of them. A handle keeps an id and a weak reference, and
 * looks its entry up anew for each operation, since entries move when the list grows or is purged.
 * Disconnecting only marks an entry dead; Purge removes it later.
 */
#include "vnbase/util/signal.h"

#include <algorithm>

namespace vn_signal_detail {

SlotList::~SlotList() = default;

const SlotEntryBase* SlotList::FindSlot(uint64_t id) const noexcept {
    for (const SlotEntry& entry : slots) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

SlotEntryBase* SlotList::FindSlot(uint64_t id) noexcept {
    for (SlotEntry& entry : slots) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

uint64_t SlotList::AddSlot(std::weak_ptr<TrackableInternals> tracker, std::shared_ptr<const void> slot) {
    SlotEntry entry;
    entry.id = nextId;
    entry.tracker = std::move(tracker);
    entry.slot = std::move(slot);
    slots.push_back(std::move(entry));
    // Counted up only after the append, so an append that throws uses up no id.
    return nextId++;
}

void SlotList::Purge() noexcept {
    slots.erase(
        std::remove_if(slots.begin(), slots.end(), [](const SlotEntry& entry) { return !entry.IsLive(); }),
        slots.end());
}

bool SlotList::IsFull() const noexcept {
    // With a capacity of 4 this is already true at 3 entries.
    return slots.size() + 1 >= slots.capacity();
}

std::size_t SlotList::Size() const noexcept {
    return slots.size();
}

std::shared_ptr<const void> SlotList::LiveSlot(std::size_t index,
                                               std::shared_ptr<TrackableInternals>& alive) const {
    const SlotEntry& entry = slots[index];
    // Locking first settles whether the receiver is alive; a separate test could be outdated by a
    // release on another thread.
    alive = entry.tracker.lock();
    if (!alive || entry.blocked) return nullptr;
    return entry.slot;
}

}  // namespace vn_signal_detail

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
    // The entry stays in place because a delivery may be walking the list by index, and erasing
    // would shift the receivers behind it.
    entry->tracker.reset();
    signal.reset();
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept {
    // Without this test, assigning a connection to itself would disconnect it.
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
    // Looked up again, as the entry may have moved or been purged since the constructor ran.
    if (vn_signal_detail::SlotEntryBase* target = connection.FindSlot()) target->blocked = false;
}
