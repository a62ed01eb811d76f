#pragma once

// A ring of object pointers. Fixed rings are lock-free for one producer and any number of consumers;
// a growable ring serialises producers and consumers with two locks and doubles its slots instead of
// refusing an item (growth allocates, so growable rings stay off the audio path).
//
// One slot always stays empty: a ring of n slots holds at most n − 1 items (empty when read = write,
// full when write − read = n − 1; the counts index the slots modulo n).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace DSP {

template <class T>
class PointerRing {
public:
    /// `slotCount` slots (at least 2; smaller counts are raised to 2). Allocates.
    explicit PointerRing(std::uint32_t slotCount, bool growable = false)
        : growable(growable),
          slotCount(slotCount < 2 ? 2 : slotCount),
          slots(std::make_unique<std::atomic<T*>[]>(this->slotCount)) {
        if (growable) {
            producerLock = std::make_unique<std::mutex>();
            consumerLock = std::make_unique<std::mutex>();
        }
    }
    // Producers and consumers hold the ring's address.
    PointerRing(const PointerRing&) = delete;
    PointerRing& operator=(const PointerRing&) = delete;

    // producer side

    /// Stores `item` after every item pushed before it. False only when a fixed ring is full; a growable
    /// ring doubles its slots instead (allocates, under both locks, producer's first).
    [[nodiscard]] bool Push(T* item) {
        std::unique_lock<std::mutex> producer;
        if (growable) producer = std::unique_lock<std::mutex>(*producerLock);
        // acquire: a consumer's read of the slot happens before the slot is overwritten
        while (writeIndex.load(std::memory_order_relaxed) - readIndex.load(std::memory_order_acquire) + 1 >=
               slotCount) {
            if (!growable) return false;
            Grow();
        }
        const std::uint64_t write = writeIndex.load(std::memory_order_relaxed);
        slots[SlotOf(write)].store(item, std::memory_order_relaxed);
        // release: the item is visible before the index that publishes it
        writeIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // consumer side

    /// The oldest item into `item`; false, leaving `item` untouched, when the ring is empty.
    [[nodiscard]] bool Pop(T*& item) noexcept {
        std::unique_lock<std::mutex> consumer;
        if (growable) consumer = std::unique_lock<std::mutex>(*consumerLock);
        std::uint64_t read = readIndex.load(std::memory_order_relaxed);
        for (;;) {
            if (read == writeIndex.load(std::memory_order_acquire)) return false;
            T* const candidate = slots[SlotOf(read)].load(std::memory_order_relaxed);
            // Another consumer that advanced first took this slot: try again from its new index. The
            // indices count up without wrapping, so a consumer delayed while the ring laps cannot mistake
            // a refilled slot for the one it read.
            if (readIndex.compare_exchange_weak(read, read + 1, std::memory_order_acq_rel,
                                                std::memory_order_relaxed)) {
                item = candidate;
                return true;
            }
        }
    }

    // queries (exact only while neither side runs)

    [[nodiscard]] std::uint32_t GetSlotCount() const noexcept { return slotCount; }
    [[nodiscard]] bool IsEmpty() const noexcept {
        return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
    }

private:
    [[nodiscard]] std::uint64_t SlotOf(std::uint64_t index) const noexcept { return index % slotCount; }

    // Producer lock held. Copies the items in order to the front of twice as many slots. A consumer may
    // have taken items since the producer found the ring full, so the count is read under its lock.
    void Grow() {
        const std::uint32_t newCount = slotCount * 2;
        auto newSlots = std::make_unique<std::atomic<T*>[]>(newCount);
        {
            std::lock_guard<std::mutex> consumer(*consumerLock);
            std::uint64_t read = readIndex.load(std::memory_order_relaxed);
            const std::uint64_t write = writeIndex.load(std::memory_order_relaxed);
            std::uint64_t count = 0;
            for (; read != write; ++read)
                newSlots[count++].store(slots[SlotOf(read)].load(std::memory_order_relaxed),
                                        std::memory_order_relaxed);
            slots.swap(newSlots);
            slotCount = newCount;
            readIndex.store(0, std::memory_order_relaxed);
            writeIndex.store(count, std::memory_order_release);
        }
        // the old slots go with newSlots, outside the consumer lock
    }

    const bool growable;
    std::uint32_t slotCount;                   // n; changes only under both locks
    std::unique_ptr<std::atomic<T*>[]> slots;  // n slots; atomics, since a losing consumer may read a slot
                                               // the producer is refilling
    std::unique_ptr<std::mutex> producerLock;  // growable rings only
    std::unique_ptr<std::mutex> consumerLock;  // growable rings only
    // Items taken and items stored since the last growth; they only count up (64 bits never wrap here).
    alignas(64) std::atomic<std::uint64_t> readIndex{0};
    alignas(64) std::atomic<std::uint64_t> writeIndex{0};
};

}  // namespace DSP
