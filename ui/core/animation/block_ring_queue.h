#pragma once

// Single-producer, single-consumer lock-free queue on a ring of blocks: each block is a circular array of
// 512 slots holding at most 511 items (one slot stays free, so a full block is told from an empty one).
// The producer writes into its tail block and moves on to the next block of the ring once the consumer has
// emptied it, or links in a new block after the tail. Blocks are reused and freed only with the queue.
// One spare block is allocated up front and given only to priority items, so an item that must not be lost
// (a delete that frees a texture) always fits even when memory runs out; Util::BlockQueue hands its donated
// blocks to whichever value first finds the ring full, so it cannot keep that promise. Enqueue on one
// thread, Dequeue on one other thread; the rest on either while neither runs.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace Flarion {

template <typename T>
class BlockRingQueue {
public:
    static constexpr size_t kSlots = 512;
    static constexpr size_t kCapacityPerBlock = kSlots - 1;

    /// The first block and the spare; throws std::bad_alloc when they cannot be had.
    BlockRingQueue() : spare(new Block) {
        Block* first = new Block;
        first->next = first;
        tailBlock.store(first, std::memory_order_relaxed);
        frontBlock.store(first, std::memory_order_relaxed);
        blockCount = 1;
    }
    ~BlockRingQueue() {
        Block* first = frontBlock.load(std::memory_order_relaxed);
        Block* block = first;
        do {
            Block* next = block->next;
            delete block;
            block = next;
        } while (block != first);
        delete spare;
    }
    BlockRingQueue(const BlockRingQueue&) = delete;  // both threads hold the queue by address
    BlockRingQueue& operator=(const BlockRingQueue&) = delete;

    // ---- producer ----

    /// Moves item in. False (item left untouched, the drop counted) only when the ring is full and no new
    /// block can be had; a priority item may then take the spare block.
    bool Enqueue(T&& item, bool priority = false) {
        Block* tail = tailBlock.load(std::memory_order_relaxed);
        if (TryPush(*tail, item))
            return true;
        Block* next = tail->next;
        if (next != frontBlock.load(std::memory_order_acquire)) {
            // The consumer has emptied and left the next block: reuse it.
            const size_t t = next->tail.load(std::memory_order_relaxed);
            next->cachedFront = next->front.load(std::memory_order_acquire);
            if (next->cachedFront == t) {
                Push(*next, item);
                tailBlock.store(next, std::memory_order_release);
                return true;
            }
        }
        Block* fresh = NewBlock();
        if (fresh == nullptr && priority)
            fresh = std::exchange(spare, nullptr);
        if (fresh == nullptr) {
            droppedCount.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Push(*fresh, item);
        fresh->next = next;
        tail->next = fresh;  // published by the release store of tailBlock below
        ++blockCount;
        tailBlock.store(fresh, std::memory_order_release);
        return true;
    }

    // ---- consumer ----

    /// The oldest item, or none when the queue is empty.
    std::optional<T> Dequeue() {
        Block* front = frontBlock.load(std::memory_order_relaxed);
        if (auto item = TryPop(*front))
            return item;
        // Read the tail block first, then look again: an item pushed before the producer moved on is still
        // taken from this block.
        Block* tail = tailBlock.load(std::memory_order_acquire);
        if (front == tail)
            return std::nullopt;
        if (auto item = TryPop(*front))
            return item;
        Block* next = front->next;
        frontBlock.store(next, std::memory_order_release);
        return TryPop(*next);
    }

    // ---- either side, for tests and statistics ----

    /// Items dropped because no block could be had.
    [[nodiscard]] uint64_t DroppedCount() const noexcept { return droppedCount.load(std::memory_order_relaxed); }
    /// Blocks in the ring (the spare not counted); producer side only.
    [[nodiscard]] size_t BlockCount() const noexcept { return blockCount; }
    /// Stands in for the allocator: returning false makes the next new block fail as if memory ran out.
    void SetAllocationGate(std::function<bool()> gate) { allocationGate = std::move(gate); }

private:
    struct Block {
        // Producer fields and consumer fields on their own cache lines.
        alignas(64) std::atomic<size_t> tail{0};
        size_t cachedFront = 0;
        alignas(64) std::atomic<size_t> front{0};
        size_t cachedTail = 0;
        Block* next = nullptr;  // written by the producer before the block is published
        alignas(T) std::byte storage[kSlots][sizeof(T)];

        Block() = default;
        ~Block() {
            size_t f = front.load(std::memory_order_relaxed);
            const size_t t = tail.load(std::memory_order_relaxed);
            for (; f != t; f = (f + 1) % kSlots)
                Slot(f)->~T();
        }
        T* Slot(size_t index) noexcept { return std::launder(reinterpret_cast<T*>(storage[index])); }
    };

    bool TryPush(Block& block, T& item) {
        const size_t t = block.tail.load(std::memory_order_relaxed);
        const size_t nextTail = (t + 1) % kSlots;
        if (nextTail == block.cachedFront) {
            block.cachedFront = block.front.load(std::memory_order_acquire);
            if (nextTail == block.cachedFront)
                return false;
        }
        new (block.storage[t]) T(std::move(item));
        block.tail.store(nextTail, std::memory_order_release);
        return true;
    }
    void Push(Block& block, T& item) { (void)TryPush(block, item); }

    std::optional<T> TryPop(Block& block) {
        const size_t f = block.front.load(std::memory_order_relaxed);
        if (f == block.cachedTail) {
            block.cachedTail = block.tail.load(std::memory_order_acquire);
            if (f == block.cachedTail)
                return std::nullopt;
        }
        T* slot = block.Slot(f);
        std::optional<T> item(std::move(*slot));
        slot->~T();
        block.front.store((f + 1) % kSlots, std::memory_order_release);
        return item;
    }

    Block* NewBlock() {
        if (allocationGate && !allocationGate())
            return nullptr;
        return new (std::nothrow) Block;
    }

    alignas(64) std::atomic<Block*> tailBlock{nullptr};
    alignas(64) std::atomic<Block*> frontBlock{nullptr};
    Block* spare = nullptr;
    size_t blockCount = 0;
    std::atomic<uint64_t> droppedCount{0};
    std::function<bool()> allocationGate;
};

}  // namespace Flarion
