#pragma once

// Test helper: one planned transform of the kit with its buffers, released in the kit's order.

#include <cstring>

#include <gtest/gtest.h>

#include "platform/sigkit/fft.h"
#include "platform/sigkit/memory.h"

namespace SigKit {

class PlannedFft {
public:
    explicit PlannedFft(std::uint32_t order) {
        const auto sizes = QueryRealFftSizes(order);
        if (!sizes) return;
        specBuffer.reset(Malloc(sizes->specBytes));
        AlignedPtr<void> init{Malloc(sizes->initBytes)};
        work.reset(Malloc(sizes->workBytes));
        std::memset(specBuffer.get(), 0, sizes->specBytes);
        spec = InitRealFft(order, specBuffer.get(), init.get());
    }
    ~PlannedFft() { ReleaseRealFft(spec); }
    PlannedFft(const PlannedFft&) = delete;
    PlannedFft& operator=(const PlannedFft&) = delete;

    void Forward(const float* source, float* destination) const {
        ASSERT_EQ(ForwardRealToPacked(source, destination, spec, work.get()), FftStatus::kOk);
    }
    void Inverse(const float* source, float* destination) const {
        ASSERT_EQ(InverseRealFromPacked(source, destination, spec, work.get()), FftStatus::kOk);
    }

    AlignedPtr<void> specBuffer;
    AlignedPtr<void> work;
    RealFftSpec* spec = nullptr;
};

}  // namespace SigKit
