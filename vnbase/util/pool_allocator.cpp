/*
 * Hands out aligned pieces from one fixed block by advancing an offset, and turns to the heap when
 * a request does not fit. Block pieces are not returned singly; their space comes back when the
 * offset is rolled back. Heap pieces are owned by a list until freed or until the allocator ends.
 * One lock guards the offset and the list.
 */
#include "vnbase/util/pool_allocator.h"

#include <algorithm>
#include <new>

namespace Util {

PoolAllocator::PoolAllocator(const String& name, uint32_t blockBytes)
    : name(name), lock(String("%1 Critical Section").Arg(name)), block(blockBytes) {}

PoolAllocator::~PoolAllocator() = default;

void* PoolAllocator::Allocate(uint32_t bytes, uint32_t) {
    Atomic::ScopedLock guard(lock);
    if (used > block.size()) used = 0;
    // Unpadded pieces would put a double or a pointer at an odd address: undefined behaviour.
    const uint64_t start = (uint64_t{used} + kAlignment - 1) / kAlignment * kAlignment;
    // The sum is 64-bit, so a request near the 32-bit limit cannot wrap round and seem to fit.
    if (start + bytes > block.size()) {
        try {
            // The try covers the list's growth as well as the piece; if the list cannot grow, the
            // new piece is released again.
            heapPieces.push_back(std::make_unique<std::byte[]>(bytes));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return heapPieces.back().get();
    }
    used = static_cast<uint32_t>(start + bytes);
    return block.data() + start;
}

void PoolAllocator::Free(void* piece) {
    if (!piece) return;
    Atomic::ScopedLock guard(lock);
    const auto* bytes = static_cast<const std::byte*>(piece);
    if (bytes >= block.data() && bytes < block.data() + block.size()) return;  // block pieces stay handed out
    const auto found = std::find_if(heapPieces.begin(), heapPieces.end(),
                                    [&](const auto& owned) { return owned.get() == bytes; });
    // A pointer that is in neither the block nor the list is ignored.
    if (found != heapPieces.end()) heapPieces.erase(found);
}

uint32_t PoolAllocator::UsedBytes() const {
    Atomic::ScopedLock guard(lock);
    return used;
}

void PoolAllocator::RollBack(uint32_t mark) {
    Atomic::ScopedLock guard(lock);
    // Block pieces handed out after the mark will be overlapped by later ones, so they must be out
    // of use by now. Heap pieces are not affected.
    used = mark > block.size() ? 0 : mark;
}

}  // namespace Util
