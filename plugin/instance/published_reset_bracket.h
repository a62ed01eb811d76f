#pragma once

// The host's reset bracket as the instance keeps it between the host's call that sets it and the next
// reset. The host may set it from any thread, also from inside a callback that holds the UI section, so
// setting takes no section: the fields are published under a sequence count (a writer makes it odd, writes,
// makes it even again) and a reader copies them again when a writer overlapped it. Neither side allocates.

#include <atomic>
#include <cstdint>

#include "dsp/framework/transforms/transform_base.h"

namespace Instance {

class PublishedResetBracket {
public:
    /// Any thread. Writers that overlap one another take turns on the count.
    void Publish(const DSP::ResetBracket& bracket) noexcept {
        uint32_t count = sequence.load(std::memory_order_relaxed);
        for (;;) {
            if ((count & 1u) != 0) {
                count = sequence.load(std::memory_order_relaxed);
                continue;
            }
            if (sequence.compare_exchange_weak(count, count + 1, std::memory_order_acquire,
                                               std::memory_order_relaxed))
                break;
        }
        // Release stores: a reader that sees one of them also sees the odd count before it.
        function.store(bracket.function, std::memory_order_release);
        context.store(bracket.context, std::memory_order_release);
        hardReset.store(bracket.useHardReset, std::memory_order_release);
        sequence.store(count + 2, std::memory_order_release);
    }

    /// Any thread: the last bracket published as a whole, never a mix of two.
    [[nodiscard]] DSP::ResetBracket Read() const noexcept {
        for (;;) {
            const uint32_t before = sequence.load(std::memory_order_acquire);
            if ((before & 1u) != 0) continue;
            DSP::ResetBracket bracket;
            // Acquire loads keep the second look at the count after them (no fence: ThreadSanitizer has none).
            bracket.function = function.load(std::memory_order_acquire);
            bracket.context = context.load(std::memory_order_acquire);
            bracket.useHardReset = hardReset.load(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) return bracket;
        }
    }

private:
    std::atomic<uint32_t> sequence{0};
    std::atomic<DSP::ResetBracket::Function> function{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<bool> hardReset{false};
};

}  // namespace Instance
