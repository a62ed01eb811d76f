#pragma once

// A named pool of FFT states indexed by order (N = 2^order) with one work buffer that all of its
// transforms share. Elements prepare the orders they need while they are set up (Prepare plans and
// allocates under the pool's lock) and only look states up while processing (Get, GetWorkBuffer and
// GetPreparedMask never lock, allocate or plan).
//
// Users of one pool run their transforms on one thread at a time, since they share the work buffer.
// A work-buffer pointer once handed out stays valid for the pool's lifetime: growth installs a larger
// buffer beside the old ones instead of reallocating, so a user holding the previous pointer never
// writes into freed memory.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/kernels/fft_state.h"
#include "platform/sigkit/memory.h"
#include "vnbase/util/critical_section.h"
#include "vnbase/util/string.h"

namespace Util {

class FFTPool {
public:
    /// Orders 0 … 31 have slots; larger ones are refused.
    static constexpr std::uint32_t kOrderCount = 32;

    /// An empty pool; its lock is named "<name> Critical Section".
    explicit FFTPool(const String& name);
    // The pool hands out pointers into itself.
    FFTPool(const FFTPool&) = delete;
    FFTPool& operator=(const FFTPool&) = delete;
    ~FFTPool();

    /// Makes the state of `order` available and sets its bit in the prepared mask, growing the work buffer
    /// to the state's work size. Returns at once, without locking, for an order of 32 or more or one whose
    /// state exists; does nothing for an order the kit cannot plan (above SigKit::kMaxFftOrder). Plans and
    /// allocates: never on the audio path. Throws std::bad_alloc when memory runs out.
    void Prepare(std::uint32_t order);

    // any thread, audio path included

    /// The prepared state of `order`, owned by the pool; null for an order that was never prepared (none
    /// is created here, which would plan and allocate on the audio path) or is 32 or more. Callers skip
    /// the transform when it is null.
    [[nodiscard]] IPP::FFTState_Float* Get(std::uint32_t order) const noexcept;

    /// The shared work buffer, large enough for every prepared order, or null while nothing is prepared.
    [[nodiscard]] std::uint8_t* GetWorkBuffer() const noexcept;
    /// Bytes of the buffer GetWorkBuffer gives: the largest work size of any prepared state.
    [[nodiscard]] std::size_t GetWorkBufferSize() const noexcept;

    /// Bit k set once order k is prepared; a thread that sees the bit may use Get(k) without locking.
    [[nodiscard]] std::uint32_t GetPreparedMask() const noexcept;

    [[nodiscard]] const String& GetName() const noexcept { return name; }
    [[nodiscard]] const Atomic::CriticalSection& GetLock() const noexcept { return lock; }

private:
    using WorkBuffer = std::vector<std::uint8_t, SigKit::AlignedAllocator<std::uint8_t>>;

    /// Under the lock: replaces the current work buffer by a zero-filled one of `bytes` when it is smaller.
    void GrowWorkBuffer(std::size_t bytes);

    String name;
    Atomic::CriticalSection lock;
    std::array<std::unique_ptr<IPP::FFTState_Float>, kOrderCount> owned;  // written under the lock
    std::array<std::atomic<IPP::FFTState_Float*>, kOrderCount> slots{};   // published after creation
    std::vector<WorkBuffer> workBuffers;  // the last is current; earlier ones stay alive for old holders
    std::atomic<std::uint8_t*> workBuffer{nullptr};
    std::atomic<std::size_t> workBufferSize{0};
    std::atomic<std::uint32_t> preparedMask{0};
};

}  // namespace Util
