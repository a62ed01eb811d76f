/*
 * Steps through the forms of the scope and checks that each exchange returns the one stored before
 * it.
 */
#include "dsp/framework/buffers/memory_tracking_scope.h"

#include <gtest/gtest.h>

namespace {

using DSP::MemoryTrackingAll;
using DSP::MemoryTrackingNone;
using DSP::MemoryTrackingScope;

TEST(MemoryTrackingScope, ExchangeAnswersThePreviousScopeInItsOwnForm) {
    // 0xFFFFFFFE is one below the word for all, so it must still come back as a number.
    const MemoryTrackingScope sequence[] = {MemoryTrackingAll{}, uint32_t{7}, MemoryTrackingNone{},
                                            uint32_t{0xFFFFFFFEu}, MemoryTrackingAll{}};
    // The word belongs to the whole process, so the test first stores a known value.
    DSP::SetMemoryTrackingScope(MemoryTrackingNone{});
    MemoryTrackingScope previous = MemoryTrackingNone{};
    for (const auto& scope : sequence) {
        EXPECT_EQ(DSP::ExchangeMemoryTrackingScope(scope), previous);
        previous = scope;
    }
    // A number of 0 is stored as 0, which reads back as none.
    DSP::SetMemoryTrackingScope(uint32_t{0});
    EXPECT_EQ(DSP::ExchangeMemoryTrackingScope(MemoryTrackingNone{}),
              MemoryTrackingScope{MemoryTrackingNone{}});
}

}  // namespace
