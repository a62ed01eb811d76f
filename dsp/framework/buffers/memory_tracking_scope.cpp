/*
 * Keeps the scope as a single 32-bit atomic word, with ToWord and FromWord converting between it
 * and the variant.
 */
#include "dsp/framework/buffers/memory_tracking_scope.h"

#include <atomic>

namespace DSP {

namespace {

constexpr uint32_t kAllWord = 0xFFFFFFFFu;

std::atomic<uint32_t> scopeWord{0};

uint32_t ToWord(const MemoryTrackingScope& scope) noexcept {
    if (std::holds_alternative<MemoryTrackingNone>(scope)) return 0;
    if (std::holds_alternative<MemoryTrackingAll>(scope)) return kAllWord;
    return std::get<uint32_t>(scope);
}

MemoryTrackingScope FromWord(uint32_t word) noexcept {
    if (word == 0) return MemoryTrackingNone{};
    if (word == kAllWord) return MemoryTrackingAll{};
    return word;
}

}  // namespace

void SetMemoryTrackingScope(MemoryTrackingScope scope) noexcept {
    (void)scopeWord.exchange(ToWord(scope), std::memory_order_acq_rel);
}

MemoryTrackingScope ExchangeMemoryTrackingScope(MemoryTrackingScope scope) noexcept {
    // Reading and storing are one step, so when two threads exchange at once, one of them gets the
    // other's scope and neither is missed.
    return FromWord(scopeWord.exchange(ToWord(scope), std::memory_order_acq_rel));
}

}  // namespace DSP
