#pragma once

// An allocator that hands out consecutive pieces of one block reserved in advance, so that creating objects
// later needs no heap call. Pieces are never returned to the block one by one; the owner may roll the fill
// position back to a mark. A request the block cannot hold comes
// from the heap instead, and that piece is released when freed or when the pool goes. Any thread; each call
// holds the pool's lock "%1 Critical Section".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vnbase/util/allocator.h"
#include "vnbase/util/critical_section.h"
#include "vnbase/util/string.h"

namespace Util {

class PoolAllocator : public Allocator {
public:
    /// Every piece starts on a multiple of this many bytes from the block's start, which the heap aligns.
    static constexpr uint32_t kAlignment = 8;

    /// Reserves and zero-fills a block of `blockBytes` bytes. `name` names the pool ("ScaleHolder
    /// Allocator").
    PoolAllocator(const String& name, uint32_t blockBytes);
    ~PoolAllocator() override;

    [[nodiscard]] void* Allocate(uint32_t bytes, uint32_t hint = 0) override;
    void Free(void* piece) override;

    /// Bytes of the block handed out so far, padding included: a mark to roll back to.
    [[nodiscard]] uint32_t UsedBytes() const;
    /// Moves the fill position back to `mark` (to 0 for a mark beyond the block), so the block pieces handed
    /// out after it are handed out again (with the bytes they hold). Their objects must be ended first; heap
    /// pieces are not affected.
    void RollBack(uint32_t mark);

private:
    String name;
    mutable Atomic::CriticalSection lock;
    std::vector<std::byte> block;
    uint32_t used = 0;
    std::vector<std::unique_ptr<std::byte[]>> heapPieces;  // pieces the block could not hold
};

}  // namespace Util
