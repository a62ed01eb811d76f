#pragma once

// Single-producer single-consumer lock-free queue made of blocks linked in a ring. One thread enqueues, one
// thread dequeues; neither ever waits for the other. Each block of N slots holds at most N - 1 values, so
// that equal read and write indices always mean empty. The non-allocating enqueue refuses when the ring is
// full; the allocating one (producer side, never on the audio thread) links in a new block instead. A block
// donated from another thread (DonateBlock) is linked in by the non-allocating enqueue when the ring is full,
// so a producer that must not allocate can still be given room.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/kernel/mapped_pages.h"

namespace Util {

template <class T>
class BlockQueue {
    static_assert(std::is_nothrow_move_constructible_v<T>, "values move between slots on the audio thread");

public:
    /// Blocks beyond this size are split into blocks of this many slots.
    static constexpr size_t kGrowthSlots = 512;

    /// Room for at least `capacity` values. A capacity whose block would exceed 2 x 512 slots gets a ring of
    /// 512-slot blocks, (capacity + 1021) / 511 of them; a smaller one a single block of the next power of
    /// two above it. Allocates every block now; std::bad_alloc when that fails.
    explicit BlockQueue(uint64_t capacity) {
        const size_t firstSlots = std::bit_ceil(static_cast<size_t>(capacity) + 1);
        if (firstSlots > 2 * kGrowthSlots) {
            const size_t blocks = (capacity + 2 * kGrowthSlots - 3) / (kGrowthSlots - 1);
            Block* first = nullptr;
            Block* last = nullptr;
            try {
                for (size_t i = 0; i < blocks; ++i) {
                    Block* block = new Block(kGrowthSlots);
                    if (!first) first = block;
                    if (last) last->next.store(block, std::memory_order_relaxed);
                    last = block;
                }
            } catch (...) {
                for (Block* block = first; block;)
                    delete std::exchange(block, block->next.load());
                throw;
            }
            last->next.store(first, std::memory_order_relaxed);
            blockCapacity = kGrowthSlots;
            Publish(first);
        } else {
            Block* block = new Block(firstSlots);
            block->next.store(block, std::memory_order_relaxed);
            blockCapacity = firstSlots;
            Publish(block);
        }
    }

    /// Destroys the values still queued, without handing them to anyone.
    ~BlockQueue() {
        Block* first = consumerBlock.load(std::memory_order_acquire);
        Block* block = first;
        do {
            Block* next = block->next.load(std::memory_order_relaxed);
            delete block;
            block = next;
        } while (block != first);
        for (Block* spare = spareBlocks.load(std::memory_order_acquire); spare;)
            delete std::exchange(spare, spare->nextSpare);
    }

    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    // Producer thread.

    /// Moves `value` in when a slot is free; false when the ring is full, and `value` is left as it was.
    /// Never allocates.
    [[nodiscard]] bool TryEnqueue(T&& value) noexcept {
        Block& block = *producerBlock.load(std::memory_order_relaxed);
        if (PutInto(block, value)) return true;
        Block* next = block.next.load(std::memory_order_relaxed);
        if (next == consumerBlock.load(std::memory_order_acquire)) return LinkDonatedBlocks(block, value);
        // The consumer has left the next block, so it is empty; its read index may stand anywhere.
        next->cachedReadIndex = next->readIndex.load(std::memory_order_acquire);
        if (!PutInto(*next, value)) return false;  // only a block of one slot, which holds nothing
        producerBlock.store(next, std::memory_order_release);
        return true;
    }

    /// Whether TryEnqueue would take a value now. Room only grows until this thread enqueues, so a true
    /// answer holds for the next TryEnqueue.
    [[nodiscard]] bool HasRoom() noexcept {
        Block& block = *producerBlock.load(std::memory_order_relaxed);
        const size_t next = (block.writeIndex.load(std::memory_order_relaxed) + 1) & block.mask;
        if (next != block.cachedReadIndex) return true;
        block.cachedReadIndex = block.readIndex.load(std::memory_order_acquire);
        if (next != block.cachedReadIndex) return true;
        if (block.next.load(std::memory_order_relaxed) != consumerBlock.load(std::memory_order_acquire))
            return true;
        return spareBlocks.load(std::memory_order_acquire) != nullptr;
    }

    /// As TryEnqueue, but a full ring gets a new block after the producer's one (512 slots, or twice the
    /// largest block so far while that is smaller). False only when the allocation fails.
    [[nodiscard]] bool Enqueue(T&& value) {
        if (TryEnqueue(std::move(value))) return true;
        const size_t slots = blockCapacity >= kGrowthSlots ? blockCapacity : 2 * blockCapacity;
        Block* block = nullptr;
        try {
            block = new Block(slots);
        } catch (const std::bad_alloc&) {
            return false;  // the queue is unchanged
        }
        blockCapacity = slots;
        (void)PutInto(*block, value);
        Block& current = *producerBlock.load(std::memory_order_relaxed);
        block->next.store(current.next.load(std::memory_order_relaxed), std::memory_order_relaxed);
        current.next.store(block, std::memory_order_release);
        producerBlock.store(block, std::memory_order_release);
        return true;
    }

    // Consumer thread.

    /// Moves the oldest value into `out`; false when the queue is empty.
    [[nodiscard]] bool TryDequeue(T& out) noexcept {
        Block* block = Front();
        if (!block) return false;
        const size_t index = block->readIndex.load(std::memory_order_relaxed);
        T& slot = block->At(index);
        out = std::move(slot);
        slot.~T();
        block->readIndex.store((index + 1) & block->mask, std::memory_order_release);
        return true;
    }

    /// True when a value waits at the front.
    [[nodiscard]] bool HasItems() noexcept { return Front() != nullptr; }

    /// Slots of the largest block made so far.
    [[nodiscard]] size_t BlockCapacity() const noexcept { return blockCapacity; }

    // Any thread but the producer.

    /// Allocates an empty block of `slots` slots (a power of two, at least 2) for the producer to link into
    /// the ring the next time it finds the ring full. False when the allocation fails.
    [[nodiscard]] bool DonateBlock(size_t slots) {
        Block* spare = nullptr;
        try {
            spare = new Block(slots);
        } catch (const std::bad_alloc&) {
            return false;
        }
        spare->nextSpare = spareBlocks.load(std::memory_order_relaxed);
        while (!spareBlocks.compare_exchange_weak(spare->nextSpare, spare, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
        }
        return true;
    }

private:
    struct Block {
        explicit Block(size_t slotCount)
            : slots(static_cast<Slot*>(Platform::MapPages(slotCount * sizeof(Slot)))), mask(slotCount - 1) {}
        ~Block() {
            for (size_t i = readIndex.load(std::memory_order_relaxed);
                 i != writeIndex.load(std::memory_order_relaxed); i = (i + 1) & mask)
                At(i).~T();
            Platform::UnmapPages(slots, (mask + 1) * sizeof(Slot));
        }
        T& At(size_t index) noexcept { return *std::launder(reinterpret_cast<T*>(slots[index].bytes)); }

        // Consumer side and producer side on separate cache lines, so neither invalidates the other's.
        alignas(64) std::atomic<size_t> readIndex{0};
        size_t cachedWriteIndex = 0;
        alignas(64) std::atomic<size_t> writeIndex{0};
        size_t cachedReadIndex = 0;
        alignas(64) std::atomic<Block*> next{nullptr};
        Block* nextSpare = nullptr;  // donated blocks wait in a list of their own
        struct Slot {
            alignas(T) std::byte bytes[sizeof(T)];
        };
        // The slots are pages of their own: the room a queue keeps for bursts costs no memory until used.
        Slot* const slots;
        const size_t mask;
    };

    // Sequentially consistent stores end the construction in place of a full fence (which ThreadSanitizer
    // cannot follow): whichever threads take up the queue see it complete.
    void Publish(Block* first) noexcept {
        consumerBlock.store(first, std::memory_order_seq_cst);
        producerBlock.store(first, std::memory_order_seq_cst);
    }

    // Producer: puts `value` into `block` when it has a free slot.
    static bool PutInto(Block& block, T& value) noexcept {
        const size_t index = block.writeIndex.load(std::memory_order_relaxed);
        const size_t next = (index + 1) & block.mask;
        if (next == block.cachedReadIndex) {
            block.cachedReadIndex = block.readIndex.load(std::memory_order_acquire);
            if (next == block.cachedReadIndex) return false;
        }
        ::new (static_cast<void*>(block.slots[index].bytes)) T(std::move(value));
        block.writeIndex.store(next, std::memory_order_release);  // publish after the slot is filled
        return true;
    }

    // Producer, ring full: links every donated block in after `current` and puts `value` into the one that
    // now follows `current`.
    // The consumer reads `current.next` only after it sees the producer leave `current`, which happens last.
    bool LinkDonatedBlocks(Block& current, T& value) noexcept {
        Block* spare = spareBlocks.exchange(nullptr, std::memory_order_acquire);
        if (!spare) return false;
        Block* front = spare;  // each block goes in right after `current`: the last one linked is next
        for (Block* block = spare; block;) {
            Block* following = std::exchange(block->nextSpare, nullptr);
            block->next.store(current.next.load(std::memory_order_relaxed), std::memory_order_relaxed);
            current.next.store(block, std::memory_order_release);
            front = block;
            block = following;
        }
        if (!PutInto(*front, value)) return false;  // only a block of one slot, which holds nothing
        producerBlock.store(front, std::memory_order_release);
        return true;
    }

    // Consumer: the block whose read index holds the oldest value, moving on to the next block when the
    // current one is exhausted; null when the queue is empty.
    Block* Front() noexcept {
        Block* block = consumerBlock.load(std::memory_order_relaxed);
        const size_t index = block->readIndex.load(std::memory_order_relaxed);
        if (index != block->cachedWriteIndex) return block;
        block->cachedWriteIndex = block->writeIndex.load(std::memory_order_acquire);
        if (index != block->cachedWriteIndex) return block;
        if (block == producerBlock.load(std::memory_order_acquire)) return nullptr;
        // The producer has moved on: everything it put here is visible now; look once more.
        block->cachedWriteIndex = block->writeIndex.load(std::memory_order_acquire);
        if (index != block->cachedWriteIndex) return block;
        Block* next = block->next.load(std::memory_order_acquire);
        next->cachedWriteIndex = next->writeIndex.load(std::memory_order_acquire);
        consumerBlock.store(next, std::memory_order_release);
        return next;
    }

    alignas(64) std::atomic<Block*> consumerBlock{nullptr};
    alignas(64) std::atomic<Block*> producerBlock{nullptr};
    size_t blockCapacity = 0;  // producer side only
    alignas(64) std::atomic<Block*> spareBlocks{nullptr};
};

}  // namespace Util
